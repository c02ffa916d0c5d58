// The event plugin's argument readers and the registry's native side, without
// a display: the name rule with its message, target reading, and queued
// actions that must neither outlive their data nor be stranded.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/events/listener_registry.hpp"
#include "plugins/event/event_name.hpp"

namespace veloro {
namespace {

using nlohmann::json;

TEST(EventName, ReaderFollowsTheRule) {
  const std::string refused = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  struct Case {
    json value;
    std::string outcome;  // the name, or the message
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"veloro://drag-drop", "veloro://drag-drop"},
      {"a/b:c-d_e", "a/b:c-d_e"},
      {"événement", "événement"},      // letters beyond ASCII
      {"数字٣", "数字٣"},               // CJK letters and an Arabic-Indic digit
      {"has space", refused},
      {"dot.ted", refused},
      {"quote'", refused},
      {"back\\slash", refused},
      {"line\nbreak", refused},
      {"emoji🙂", refused},
      {"\xff", refused},  // not UTF-8
      {5, "invalid type: integer `5`, expected a string"},
      {nullptr, "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    auto read = plugins::event::read_event_name(c.value);
    EXPECT_EQ(read ? *read : read.error(), c.outcome) << c.value.dump(-1, ' ', false, json::error_handler_t::replace);
  }
}

TEST(EventTarget, ReadingMessages) {
  const std::vector<std::pair<json, std::string>> cases = {
      {json::parse(R"({"kind":"Window","label":"main"})"), R"({"kind":"Window","label":"main"})"},
      {json::parse(R"({"kind":"App","label":"ignored"})"), R"({"kind":"App"})"},
      {json::parse(R"({"label":"main"})"), "missing field `kind`"},
      {json::parse(R"({"kind":"AnyLabel"})"), "missing field `label`"},
      {json::parse(R"({"kind":"Window","label":3})"), "invalid type: integer `3`, expected a string"},
      {json::parse(R"({"kind":"Everyone"})"),
       "unknown variant `Everyone`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
      {json("main"), R"(invalid type: string "main", expected internally tagged enum EventTarget)"},
  };
  for (const auto& [value, outcome] : cases) {
    auto read = EventTarget::from_json(value);
    EXPECT_EQ(read ? read->to_json() : read.error(), outcome) << value.dump();
  }
}

// A callback's emit_to is queued while the table is held and runs after the
// callback's caller has returned: its target must still be there.
TEST(ListenerRegistry, QueuedTargetedEmissionKeepsItsTarget) {
  ListenerRegistry registry;
  std::vector<std::string> heard;
  registry.listen("outer", EventTarget::any(), [&](const Event&) {
    for (int i = 0; i < 3; ++i) {
      EventTarget target = i == 0 ? EventTarget::app() : EventTarget::window("w" + std::to_string(i));
      (void)registry.emit_to(target, "inner", std::to_string(i));
    }
  });
  registry.listen("inner", EventTarget::app(), [&](const Event& e) { heard.push_back("app " + e.payload); });
  registry.listen("inner", EventTarget::window("w2"), [&](const Event& e) { heard.push_back("w2 " + e.payload); });
  registry.listen("inner", EventTarget::any(), [&](const Event& e) { heard.push_back("any " + e.payload); });
  ASSERT_TRUE(registry.emit("outer", "null"));
  EXPECT_EQ(heard, (std::vector<std::string>{"app 0", "any 0", "any 1", "w2 2", "any 2"}));
}

// Native listens from one thread while another emits an event nobody listens
// to: a listen that found the table busy is queued, and must still be in the
// table afterwards although that delivery called no callback.
TEST(ListenerRegistry, ListensQueuedByOtherThreadsAreNotStranded) {
  ListenerRegistry registry;
  std::atomic<bool> stop{false};
  std::thread emitter([&] {
    while (!stop) (void)registry.emit("nobody", "null");
  });
  constexpr int kListens = 20000;
  std::atomic<int> calls{0};
  for (int i = 0; i < kListens; ++i) registry.listen("x", EventTarget::any(), [&](const Event&) { ++calls; });
  stop = true;
  emitter.join();
  // Deliveries that find the table free call every registered callback.
  ASSERT_TRUE(registry.emit("x", "null"));
  EXPECT_EQ(calls.load(), kListens);
}

}  // namespace
}  // namespace veloro
