// The event plugin's commands called by real pages through the bridge, in an
// application with two windows ("main" and "second") whose table grants the
// commands: listener ids, which listeners hear which targets, unlisten across
// webviews, which pages an emission's script runs in, nested emissions from
// native callbacks, and the answers pages get for bad arguments.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/events/listener_registry.hpp"
#include "event_app_fixture.hpp"

namespace veloro::test {
namespace {

using Pages = std::map<std::string, Page>;

std::string joined(std::vector<std::string> items, bool sort = true) {
  if (sort) std::sort(items.begin(), items.end());
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : "|") + item;
  return text;
}

// Emits "sync" with a fresh payload and waits until every page has heard it:
// a page runs its scripts in the order they were evaluated for it, so all
// earlier deliveries have run by then. Returns each page's log before the
// marker, in arrival order.
std::map<std::string, std::vector<std::string>> settle(const AppHandle& app, Pages& pages) {
  static int round = 0;
  std::string marker = "sync sync " + std::to_string(++round);
  (void)app.manager().listeners().emit("sync", std::to_string(round));
  std::map<std::string, std::vector<std::string>> logs;
  for (auto& [label, page] : pages) {
    std::vector<std::string> log;
    wait_for_condition(
        [&] {
          log = string_list(page.run_async("return window.__log"));
          return std::find(log.begin(), log.end(), marker) != log.end();
        },
        5s);
    page.run_async("window.__log.length = 0");
    std::erase_if(log, [](const std::string& entry) { return entry.starts_with("sync "); });
    logs[label] = log;
  }
  return logs;
}

std::string probe_reads(Page& page) { return joined(string_list(page.run_async("return window.__probeReads.splice(0)"))); }

std::string invoke(Page& page, const std::string& command, const std::string& args) {
  return page.invoke("plugin:event|" + command, args);
}

void drive(const AppHandle& app, Pages& pages) {
  Page& a = pages.at("main");
  Page& b = pages.at("second");
  ListenerRegistry& registry = app.manager().listeners();

  // One counter, from 0, for page and native listeners alike.
  std::string first = a.run_async("return await listen('sync', {kind: 'Any'}, 'sync')");
  EventId native = registry.listen("native", EventTarget::any(), [](const Event&) {});
  std::string third = b.run_async("return await listen('sync', {kind: 'Any'}, 'sync')");
  say("ids=%s %u %s", first.c_str(), native, third.c_str());

  // Which of main's listeners hear each emission.
  const std::vector<std::pair<std::string, std::string>> listeners = {
      {"any", "{kind: 'Any'}"},
      {"app", "{kind: 'App'}"},
      {"window", "{kind: 'Window', label: 'main'}"},
      {"webviewwindow", "{kind: 'WebviewWindow', label: 'main'}"},
      {"anylabel", "{kind: 'AnyLabel', label: 'main'}"},
      {"webview", "{kind: 'Webview', label: 'main'}"},
      {"otherwindow", "{kind: 'Window', label: 'other'}"},
  };
  for (const auto& [tag, target] : listeners) a.run_async("return await listen('m', " + target + ", '" + tag + "')");
  const std::vector<std::pair<std::string, std::string>> emissions = {
      {"app", "emit_to {target: {kind: 'App'}, event: 'm', payload: 1}"},
      {"window", "emit_to {target: {kind: 'Window', label: 'main'}, event: 'm', payload: 2}"},
      {"webviewwindow", "emit_to {target: {kind: 'WebviewWindow', label: 'main'}, event: 'm', payload: 3}"},
      {"anylabel", "emit_to {target: {kind: 'AnyLabel', label: 'main'}, event: 'm', payload: 4}"},
      {"webview", "emit_to {target: {kind: 'Webview', label: 'main'}, event: 'm', payload: {a: [5]}}"},
      {"otherwindow", "emit_to {target: {kind: 'Window', label: 'other'}, event: 'm', payload: 'six'}"},
      {"any", "emit_to {target: {kind: 'Any'}, event: 'm', payload: null}"},
      {"emit", "emit {event: 'm'}"},
  };
  for (const auto& [name, call] : emissions) {
    auto space = call.find(' ');
    std::string answer = invoke(a, call.substr(0, space), call.substr(space + 1));
    auto logs = settle(app, pages);
    say("to %s=%s %s / second: %s", name.c_str(), answer.c_str(), joined(logs["main"]).c_str(),
        joined(logs["second"]).c_str());
  }

  // unlisten removes an id wherever it was registered, whoever asks.
  std::string ua = a.run_async("return await listen('u', {kind: 'Any'}, 'ua')");
  std::string ub = b.run_async("return await listen('u', {kind: 'Any'}, 'ub')");
  say("unlisten other's=%s", invoke(a, "unlisten", "{event: 'u', eventId: " + ub + "}").c_str());
  invoke(a, "emit", "{event: 'u'}");
  auto logs = settle(app, pages);
  say("after first unlisten=%s / %s", joined(logs["main"]).c_str(), joined(logs["second"]).c_str());
  say("unlisten from second=%s", invoke(b, "unlisten", "{event: 'u', eventId: " + ua + "}").c_str());
  invoke(b, "emit", "{event: 'u'}");
  logs = settle(app, pages);
  say("after both unlistens=%s / %s", joined(logs["main"]).c_str(), joined(logs["second"]).c_str());

  // Script runs only in pages with listeners for the event, even when none of
  // them matches the target.
  b.run_async("probe('x'); probe('nobody'); probe('y')");
  b.run_async("return await listen('y', {kind: 'Window', label: 'second'}, 'by')");
  a.run_async("return await listen('x', {kind: 'Any'}, 'ax')");
  probe_reads(b);
  invoke(a, "emit", "{event: 'x', payload: 'hi'}");
  logs = settle(app, pages);
  say("emit x=%s / %s / reads %s", joined(logs["main"]).c_str(), joined(logs["second"]).c_str(),
      probe_reads(b).c_str());
  invoke(a, "emit", "{event: 'nobody'}");
  logs = settle(app, pages);
  say("emit nobody=%s / %s / reads %s", joined(logs["main"]).c_str(), joined(logs["second"]).c_str(),
      probe_reads(b).c_str());
  invoke(a, "emit_to", "{target: {kind: 'App'}, event: 'y'}");
  logs = settle(app, pages);
  say("emit_to App y=%s / reads %s", joined(logs["second"]).c_str(), probe_reads(b).c_str());
  invoke(a, "emit_to", "{target: {kind: 'Window', label: 'second'}, event: 'y', payload: 7}");
  logs = settle(app, pages);
  say("emit_to second y=%s / reads %s", joined(logs["second"]).c_str(), probe_reads(b).c_str());

  // A native callback that emits during a delivery: its emission reaches the
  // page at once, native callbacks only after the delivery under way.
  auto main_webview = *app.manager().get_webview("main");
  registry.listen("outer", EventTarget::any(), [&registry, main_webview](const Event&) {
    (void)registry.emit("inner", "1");
    (void)main_webview.eval("window.__log.push('outer done')");
  });
  registry.listen("inner", EventTarget::any(),
                  [main_webview](const Event&) { (void)main_webview.eval("window.__log.push('native inner')"); });
  a.run_async("return await listen('inner', {kind: 'Any'}, 'page')");
  invoke(a, "emit", "{event: 'outer'}");
  logs = settle(app, pages);
  say("nested=%s", joined(logs["main"], false).c_str());

  // Names beyond ASCII are names like any other.
  a.run_async("return await listen('événement-数字٣', {kind: 'Any'}, 'unicode')");
  invoke(a, "emit", "{event: 'événement-数字٣', payload: true}");
  logs = settle(app, pages);
  say("unicode=%s", joined(logs["main"]).c_str());

  // A page that puts a "get" on Object.prototype, which turns every
  // descriptor written as a plain object into an accessor, still listens and hears.
  a.run_async("Object.defineProperty(Object.prototype, 'get', {configurable: true, writable: true, value: () => undefined})");
  say("listen with a get on Object.prototype=%s", a.run_async("return typeof await listen('with-get', {kind: 'Any'}, 'get')").c_str());
  invoke(a, "emit", "{event: 'with-get', payload: 8}");
  logs = settle(app, pages);
  a.run_async("delete Object.prototype.get");
  say("heard with a get on Object.prototype=%s", joined(logs["main"]).c_str());
}

TEST(EventPages, ListenEmitAndUnlistenAcrossPages) {
  auto result = run_scenario([] { run_event_app({"main", "second"}, drive); }, 180s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  std::map<std::string, std::string> seen;
  for (const auto& line : lines(result.out)) {
    auto at = line.find('=');
    if (at != std::string::npos) seen[line.substr(0, at)] = line.substr(at + 1);
  }
  const std::map<std::string, std::string> expected = {
      {"ids", "0 1 2"},
      {"to app", "ok null any m 1|app m 1 / second: "},
      {"to window", "ok null any m 2|anylabel m 2|window m 2 / second: "},
      {"to webviewwindow", "ok null any m 3|anylabel m 3|webviewwindow m 3 / second: "},
      {"to anylabel", "ok null any m 4|anylabel m 4|webview m 4|webviewwindow m 4|window m 4 / second: "},
      {"to webview", R"(ok null any m {"a":[5]}|anylabel m {"a":[5]}|webview m {"a":[5]} / second: )"},
      {"to otherwindow", R"(ok null any m "six"|otherwindow m "six" / second: )"},
      {"to any",
       "ok null any m null|anylabel m null|app m null|otherwindow m null|webview m null|webviewwindow m null|"
       "window m null / second: "},
      {"to emit",
       "ok null any m null|anylabel m null|app m null|otherwindow m null|webview m null|webviewwindow m null|"
       "window m null / second: "},
      {"unlisten other's", "ok null"},
      {"after first unlisten", "ua u null / "},
      {"unlisten from second", "ok null"},
      {"after both unlistens", " / "},
      {"emit x", "ax x \"hi\" /  / reads "},
      {"emit nobody", " /  / reads "},
      {"emit_to App y", " / reads y"},
      {"emit_to second y", "by y 7 / reads y"},
      {"nested", "page inner 1|outer done|native inner"},
      {"unicode", "unicode événement-数字٣ true"},
      {"listen with a get on Object.prototype", "number"},
      {"heard with a get on Object.prototype", "get with-get 8"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(seen[key], value) << key << "\n" << result.out << result.err;
}

// Names that spell the listen script's own placeholders, a Devanagari name
// with combining vowel signs, and a target label full of quotes and
// backslashes: each listener is recorded under its own name and label, hears
// its own event only, and nothing the label holds runs as script.
void drive_awkward_names(const AppHandle& app, Pages& pages) {
  Page& a = pages.at("main");
  a.run_async("return await listen('sync', {kind: 'Any'}, 'sync')");
  const std::vector<std::string> names = {"__ID__", "__TARGET__", "__HANDLER__", "__EVENT__", "__LISTENERS_OBJECT__",
                                          "हिंदी"};
  for (size_t i = 0; i < names.size(); ++i) {
    std::string answer = a.run_async("return await listen(" + nlohmann::json(names[i]).dump() +
                                     ", {kind: 'Any'}, 'n" + std::to_string(i) + "')");
    say("listen %zu=%s", i, answer.c_str());
  }
  say("recorded=%s", a.run_async("const all = window['__internal_unstable_listeners_object_id__']; "
                                 "return Object.getOwnPropertyNames(all).filter((k) => k !== 'sync').sort().join(',')")
                         .c_str());
  for (size_t i = 0; i < names.size(); ++i) {
    invoke(a, "emit", "{event: " + nlohmann::json(names[i]).dump() + ", payload: " + std::to_string(i) + "}");
    auto logs = settle(app, pages);
    say("emit %zu=%s", i, joined(logs["main"]).c_str());
  }

  // The label would close a single-quoted string, a double-quoted one, or
  // escape its closing quote, and each way run code.
  const std::string label = "x'); window.__pwned = 1; ('\" + (window.__pwned = 2) + \"\\\\\\'\\";
  const std::string target = nlohmann::json{{"kind", "Window"}, {"label", label}}.dump();
  for (std::string event : {"__TARGET__", "label"}) {
    std::string answer =
        a.run_async(std::string("return await listen('") + event + "', " + target + ", 'l-" + event + "')");
    bool number = !answer.empty() && answer.find_first_not_of("0123456789") == std::string::npos;
    say("listen label %s=%s", event.c_str(), number ? "an id" : answer.c_str());
    std::string stored = a.run_async(std::string("const all = window['__internal_unstable_listeners_object_id__']; ") +
                                     "const entries = all['" + event + "']; " +
                                     "return entries[Object.getOwnPropertyNames(entries).pop()].target.label");
    say("stored label %s=%s", event.c_str(), stored == label ? "same" : stored.c_str());
    invoke(a, "emit_to", "{target: " + target + ", event: '" + event + "', payload: 'to label'}");
    invoke(a, "emit_to", "{target: {kind: 'Window', label: 'x'}, event: '" + event + "', payload: 'to x'}");
    auto logs = settle(app, pages);
    say("heard label %s=%s", event.c_str(), joined(logs["main"]).c_str());
  }
  say("pwned=%s", a.run_async("return window.__pwned === undefined ? 'no' : String(window.__pwned)").c_str());
}

TEST(EventPages, PlaceholderNamesUnicodeNamesAndQuotedLabelsStayTheirOwn) {
  auto result = run_scenario([] { run_event_app({"main"}, drive_awkward_names); }, 180s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  std::map<std::string, std::string> seen;
  for (const auto& line : lines(result.out)) {
    auto at = line.find('=');
    if (at != std::string::npos) seen[line.substr(0, at)] = line.substr(at + 1);
  }
  std::map<std::string, std::string> expected = {
      {"recorded", "__EVENT__,__HANDLER__,__ID__,__LISTENERS_OBJECT__,__TARGET__,हिंदी"},
      {"emit 0", "n0 __ID__ 0"},
      {"emit 1", "n1 __TARGET__ 1"},
      {"emit 2", "n2 __HANDLER__ 2"},
      {"emit 3", "n3 __EVENT__ 3"},
      {"emit 4", "n4 __LISTENERS_OBJECT__ 4"},
      {"emit 5", "n5 हिंदी 5"},
      {"listen label __TARGET__", "an id"},
      {"listen label label", "an id"},
      {"stored label __TARGET__", "same"},
      {"stored label label", "same"},
      // n1 listens to "__TARGET__" with an Any target, so it hears both.
      {"heard label __TARGET__", "l-__TARGET__ __TARGET__ \"to label\"|n1 __TARGET__ \"to label\"|n1 __TARGET__ \"to x\""},
      {"heard label label", "l-label label \"to label\""},
      {"pwned", "no"},
  };
  for (size_t i = 0; i < 6; ++i) expected["listen " + std::to_string(i)] = std::to_string(i + 1);
  for (const auto& [key, value] : expected) EXPECT_EQ(seen[key], value) << key << "\n" << result.out << result.err;
}

}  // namespace
}  // namespace veloro::test
