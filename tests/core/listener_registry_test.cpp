/*
 * Exercises event delivery from the target rules up to the scripts sent to pages. An emission
 * names an event and perhaps a target; the registry checks the name, picks the listeners of that
 * event whose target matches and calls them with the payload as JSON text. While callbacks run the
 * table is held, so calls they make back into the registry wait until the delivery ends. Page
 * listeners are kept in the registry as well, but are reached through generated script text.
 */
#include "core/events/listener_registry.hpp"

#include <gtest/gtest.h>

using namespace veloro;
using Kind = EventTarget::Kind;

// A listener on Any hears everything in the table. Otherwise kind and label must both be equal,
// except that AnyLabel on either side compares labels alone. App has no label, so AnyLabel and App
// do not match in either direction.
TEST(EventTarget, MatchingTable) {
  struct Case {
    EventTarget emission;
    EventTarget listener;
    bool hears;
  };
  const Case cases[] = {
      {EventTarget::app(), EventTarget::any(), true},
      {EventTarget::window("main"), EventTarget::any(), true},
      {EventTarget::app(), EventTarget::app(), true},
      {EventTarget::app(), EventTarget::window("main"), false},
      {EventTarget::app(), EventTarget::any_label("main"), false},
      {EventTarget::window("main"), EventTarget::window("main"), true},
      {EventTarget::window("main"), EventTarget::window("other"), false},
      {EventTarget::window("main"), EventTarget::any_label("main"), true},
      {EventTarget::window("main"), EventTarget::webview_window("main"), false},
      {EventTarget::webview_window("main"), EventTarget::window("main"), false},
      {EventTarget::webview_window("main"), EventTarget::any_label("main"), true},
      {EventTarget::webview("main"), EventTarget::webview("main"), true},
      {EventTarget::webview("main"), EventTarget::window("main"), false},
      {EventTarget::any_label("main"), EventTarget::window("main"), true},
      {EventTarget::any_label("main"), EventTarget::webview("main"), true},
      {EventTarget::any_label("main"), EventTarget::webview_window("main"), true},
      {EventTarget::any_label("main"), EventTarget::any_label("main"), true},
      {EventTarget::any_label("main"), EventTarget::app(), false},
      {EventTarget::any_label("main"), EventTarget::window("other"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(target_matches(c.emission, c.listener), c.hears)
        << c.emission.to_json() << " -> " << c.listener.to_json();
  }
}

TEST(EventTarget, JsonFormHasKindThenLabel) {
  EXPECT_EQ(EventTarget::any().to_json(), R"({"kind":"Any"})");
  EXPECT_EQ(EventTarget::webview_window("main").to_json(), R"({"kind":"WebviewWindow","label":"main"})");
  // The fields may be read in either order, although writing puts kind first.
  EXPECT_EQ(EventTarget::from_json(nlohmann::json::parse(R"({"label":"x","kind":"Window"})")).value(),
            EventTarget::window("x"));
  // Errors come back as text that names the missing field.
  EXPECT_EQ(EventTarget::from_json(nlohmann::json::parse(R"({"label":"x"})")).error(), "missing field `kind`");
  EXPECT_EQ(EventTarget::from_json(nlohmann::json::parse(R"({"kind":"Window"})")).error(), "missing field `label`");
  // App takes no label, so leaving it out is no error here.
  EXPECT_TRUE(EventTarget::from_json(nlohmann::json::parse(R"({"kind":"App"})")));
}

TEST(EventName, Rule) {
  // Letters and digits of any script count, and the empty name passes. The Hindi and Bengali words
  // contain vowel signs, which are combining marks, so a test for plain letters and digits would
  // refuse them.
  for (const char* valid : {"", "veloro://drag-drop", "a/b:c-d_e", "événement", "数字٣", "x1", "हिंदी", "ভাষা"}) {
    EXPECT_TRUE(is_event_name_valid(valid)) << valid;
  }
  for (const char* invalid : {"has space", "dot.ted", "quote'", "semi;", "tab\t"}) {
    EXPECT_FALSE(is_event_name_valid(invalid)) << invalid;
  }
}

TEST(ListenerRegistry, NativeListenersShareOneCounterAndMatchTargets) {
  ListenerRegistry registry;
  std::vector<std::string> heard;
  EXPECT_EQ(registry.listen("x", EventTarget::any(), [&](const Event& e) { heard.push_back("any:" + e.payload); }), 0u);
  EXPECT_EQ(registry.listen("x", EventTarget::app(), [&](const Event& e) { heard.push_back("app:" + e.payload); }), 1u);
  EXPECT_EQ(registry.listen("x", EventTarget::window("main"), [&](const Event&) { heard.push_back("window"); }), 2u);
  EXPECT_EQ(registry.next_id(), 3u);  // pages draw from the same counter

  // Reaches the listeners on Any and App; the one on window main stays silent.
  ASSERT_TRUE(registry.emit_to(EventTarget::app(), "x", "1"));
  EXPECT_EQ(heard, (std::vector<std::string>{"any:1", "app:1"}));
  heard.clear();
  // Without a target there is no filtering, so the window listener is called too.
  ASSERT_TRUE(registry.emit("x", "null"));
  EXPECT_EQ(heard.size(), 3u);
  heard.clear();
  // Id 1 is the App listener, which leaves just Any to hear the next emission.
  registry.unlisten(1);
  ASSERT_TRUE(registry.emit_to(EventTarget::app(), "x", "2"));
  EXPECT_EQ(heard, (std::vector<std::string>{"any:2"}));
}

TEST(ListenerRegistry, RefusesIllegalEventNames) {
  ListenerRegistry registry;
  // The name is checked even though nothing listens for it, and the error text ends with the
  // refused name.
  auto result = registry.emit("bad name", "null");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "only alphanumeric, '-', '/', ':', '_' permitted for event names: bad name");
}

TEST(ListenerRegistry, CallbacksMayListenUnlistenAndEmitDuringDelivery) {
  ListenerRegistry registry;
  std::vector<std::string> order;
  EventId late = 0;
  registry.listen("outer", EventTarget::any(), [&](const Event&) {
    order.push_back("outer");
    // The table is held: these are queued and run when this delivery ends.
    (void)registry.emit("inner", "1");
    // The id is handed out at once, though the listener joins the table only after the delivery.
    late = registry.listen("inner", EventTarget::any(), [&](const Event&) { order.push_back("late inner"); });
    order.push_back("outer done");
  });
  registry.listen("inner", EventTarget::any(), [&](const Event&) { order.push_back("inner"); });
  ASSERT_TRUE(registry.emit("outer", "null"));
  // The queue runs in the order of the calls: first the inner emission, heard by the one listener
  // present, then the registration. That is why "late inner" is missing here and shows up in the
  // next emission.
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "outer done", "inner"}));
  order.clear();
  ASSERT_TRUE(registry.emit("inner", "null"));
  EXPECT_EQ(order, (std::vector<std::string>{"inner", "late inner"}));
  // Ids 0 and 1 went to the two listeners above, so a value over the initial 0 shows that the
  // callback received a real id.
  EXPECT_GT(late, 0u);
}

TEST(ListenerRegistry, PageListenerBookkeeping) {
  ListenerRegistry registry;
  registry.add_page_listener("a", "x", EventTarget::window("main"), 7);
  registry.add_page_listener("b", "x", EventTarget::any(), 8);
  // The predicate sees the stored targets and decides by itself; the matching rules for emissions
  // play no part.
  auto on_main = [](const EventTarget& t) { return t.kind == Kind::Window && t.label == "main"; };
  EXPECT_TRUE(registry.has_page_listener("x", on_main));
  EXPECT_FALSE(registry.has_page_listener("y", on_main));
  // Any alone does not satisfy a predicate that asks for a window.
  registry.remove_page_listener("x", 7);
  EXPECT_FALSE(registry.has_page_listener("x", on_main));
  registry.remove_page_listener("x", 12345);  // unknown ids are fine
  // Removal goes by event name and id together, so listener 8 under "x" survives this call, as the
  // last check shows.
  registry.remove_page_listener("nothing", 8);
  EXPECT_TRUE(registry.has_page_listener("x", [](const EventTarget& t) { return t.kind == Kind::Any; }));
}

TEST(ListenerRegistry, ScriptsHaveTheirFixedShapes) {
  // The payload goes in as JSON source, not as a quoted string, and the ids form an array; without
  // ids the array is empty.
  EXPECT_EQ(ListenerRegistry::emit_script("veloro://resize", R"({"width":1})", {0, 3}),
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; fn && "
            "fn({event: 'veloro://resize', payload: {\"width\":1}}, [0,3]) })()");
  EXPECT_NE(ListenerRegistry::emit_script("x", "null", {}).find("}, []) })()"), std::string::npos);
  std::string listen = ListenerRegistry::listen_script("x", EventTarget::window("main"), 4, 99);
  EXPECT_NE(listen.find(R"(target: {"kind":"Window","label":"main"}, handlerId: 99)"), std::string::npos) << listen;
  // The event id 4 is written as a string key, while the handler id 99 stays a number.
  EXPECT_NE(listen.find(R"(window[objectName][eventName], "4", {)"), std::string::npos) << listen;
  EXPECT_NE(listen.find(R"(const eventName = "x")"), std::string::npos) << listen;
}

TEST(ListenerRegistry, ListenScriptFillsEachPlaceholderOnceWithJson) {
  // A name spelling another placeholder stays that name; nothing is filled twice.
  for (const char* name : {"__ID__", "__TARGET__", "__HANDLER__", "__EVENT__", "__LISTENERS_OBJECT__"}) {
    // Name and label both spell placeholders. Filling one placeholder after another over the whole
    // text would turn the label "__HANDLER__" into 99.
    std::string listen = ListenerRegistry::listen_script(name, EventTarget::window("__HANDLER__"), 4, 99);
    EXPECT_NE(listen.find(std::string("const eventName = \"") + name + "\""), std::string::npos) << listen;
    EXPECT_NE(listen.find(R"(target: {"kind":"Window","label":"__HANDLER__"}, handlerId: 99)"), std::string::npos)
        << listen;
    EXPECT_NE(listen.find(R"(const objectName = "__internal_unstable_listeners_object_id__")"), std::string::npos);
  }
  // Quotes and backslashes in a label stay inside its JSON string.
  std::string listen = ListenerRegistry::listen_script("__TARGET__", EventTarget::window("a'\"\\b"), 1, 2);
  EXPECT_NE(listen.find(R"(target: {"kind":"Window","label":"a'\"\\b"}, handlerId: 2)"), std::string::npos) << listen;
  EXPECT_NE(listen.find(R"(const eventName = "__TARGET__")"), std::string::npos) << listen;
}
