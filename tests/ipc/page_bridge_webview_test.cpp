// The bridge as a page sees it, in a real WebKitGTK webview of a real
// application: the globals and their protection, what a call sends over the
// "ipc" scheme, how replies are read, the fall back to the script message
// handler, callbacks, the invoke queue, zoom hotkeys and drag regions.
//
// The "ipc" scheme is this file's own recorder, registered on the builder
// (an application's handler wins over the built-in one), so what the page
// sends is seen byte for byte and answered as each case needs. The fallback
// road is observed by replacing the bridge's script-message handler.
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <charconv>
#include <condition_variable>
#include <cstdarg>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/app/app_manager.hpp"
#include "core/window/window.hpp"
#include "ipc/page_script_rendering.hpp"
#include "plugins/builtins.hpp"
#include "runtime/webview/webview_dispatcher.hpp"
#include "support/page_driver.hpp"
#include "support/say.hpp"
#include "support/scenario.hpp"
#include "support/test_context.hpp"

// Last: Xlib defines macros (None, Bool, True) that clash with the headers above.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include "runtime/display_scenario.hpp"

using namespace std::chrono_literals;
using nlohmann::json;

namespace veloro::test {
namespace {

// ---------------------------------------------------------------------------
// The child process: an application with one window showing test://localhost/page.html.


// One request the page sent over the "ipc" scheme.
struct SchemeCall {
  std::string method;
  std::string url;
  runtime::Headers headers;
  std::string body;

  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (g_ascii_strcasecmp(key.c_str(), std::string(name).c_str()) == 0) return value;
    }
    return std::nullopt;
  }
  // The command, decoded from the path.
  std::string command() const {
    std::string path = url.substr(std::string("ipc://localhost/").size());
    char* decoded = g_uri_unescape_string(path.c_str(), nullptr);
    std::string text = decoded ? decoded : "";
    g_free(decoded);
    return text;
  }
};

// What the recorder saw, shared between the main thread and the driver.
struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<SchemeCall> calls;     // POSTs on the "ipc" scheme
  std::vector<std::string> preflights;  // other methods
  std::vector<std::string> messages;  // window.ipc.postMessage texts
  std::vector<std::string> message_urls;
};

Recorder& recorder() {
  static Recorder instance;
  return instance;
}

runtime::SchemeResponse response(std::optional<std::string> veloro_response, std::optional<std::string> content_type,
                                 std::string body, uint16_t status = 200, bool cors = true) {
  runtime::SchemeResponse answer;
  answer.status = status;
  if (cors) {
    answer.headers.push_back({"Access-Control-Allow-Origin", "*"});
    answer.headers.push_back({"Access-Control-Expose-Headers", "Veloro-Response"});
  }
  if (veloro_response) answer.headers.push_back({"Veloro-Response", *veloro_response});
  if (content_type) answer.headers.push_back({"Content-Type", *content_type});
  answer.body.assign(body.begin(), body.end());
  return answer;
}

// Answers a call on the "ipc" scheme; dropping the responder fails the request.
using IpcAnswer = std::function<void(const SchemeCall& call, runtime::SchemeResponder responder)>;

// Success with the request's own body and content type.
void echo(const SchemeCall& call, runtime::SchemeResponder responder) {
  responder.respond(response("ok", call.header("Content-Type").value_or("application/octet-stream"), call.body));
}

class Driver;

struct BridgeSetup {
  std::string page = "<title>bridge</title>";
  IpcAnswer answer = echo;
  bool zoom_hotkeys = false;
  // Input tests run on an X server of their own: on the shared display the
  // window of a test running alongside may lie under the pointer and take
  // the keys and clicks.
  bool own_display = false;
  std::function<void(BuiltinParts&)> adjust_parts;
  std::function<void(Driver&)> drive;
};

// The driver's view of the running application; every call blocks until the
// page or the recorder has answered.
class Driver : public LivePage {
 public:
  Driver(AppHandle app, runtime::WebviewDispatcher webview) : LivePage(std::move(webview)), app_(std::move(app)) {}

  const AppHandle& app() const { return app_; }
  const std::string& key() const { return app_.manager().invoke_key(); }

  // The JSON value of `script`, "" for undefined, "no answer" on timeout.
  std::string eval(std::string script, std::chrono::milliseconds timeout = 5s) const {
    return evaluate(std::move(script), timeout).value_or("no answer");
  }

  bool eval_until(const std::string& script, const std::string& expected, std::chrono::milliseconds timeout = 10s) const {
    return wait_until_reads(script, expected, timeout);
  }

  // Runs `expression` (a promise or a value) in the page and waits for it to
  // settle: {"ok": value} or {"err": reason}. ArrayBuffers come back as
  // {"arrayBuffer": [bytes]}; "pending" when nothing settles in time.
  std::string settle(const std::string& expression, std::chrono::milliseconds timeout = 5s) const {
    std::string slot = "s" + std::to_string(next_slot_++);
    eval("window.__settled = window.__settled || {};"
         "window.__describe = (v) => v instanceof ArrayBuffer ? { arrayBuffer: Array.from(new Uint8Array(v)) } : v;"
         "Promise.resolve().then(() => " + expression + ").then("
         "(v) => { window.__settled." + slot + " = { ok: __describe(v) } },"
         "(e) => { window.__settled." + slot + " = { err: e instanceof Error ? String(e) : __describe(e) } }); 0");
    std::string probe = "window.__settled." + slot + " !== undefined";
    if (!eval_until(probe, "true", timeout)) return "pending";
    return eval("window.__settled." + slot);
  }

  std::vector<SchemeCall> calls() const {
    std::lock_guard lock(recorder().mutex);
    return recorder().calls;
  }
  std::vector<std::string> messages() const {
    std::lock_guard lock(recorder().mutex);
    return recorder().messages;
  }
  bool wait_calls(size_t count, std::chrono::milliseconds timeout = 5s) const {
    std::unique_lock lock(recorder().mutex);
    return recorder().changed.wait_for(lock, timeout, [&] { return recorder().calls.size() >= count; });
  }
  bool wait_messages(size_t count, std::chrono::milliseconds timeout = 5s) const {
    std::unique_lock lock(recorder().mutex);
    return recorder().changed.wait_for(lock, timeout, [&] { return recorder().messages.size() >= count; });
  }

  // Runs `act` with the WebKitWebView on the main thread and waits for it.
  void on_main(std::function<void(WebKitWebView*)> act) const {
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    (void)webview().with_webview([act, done](WebKitWebView* view) {
      act(view);
      done->set_value();
    });
    future.wait_for(5s);
  }

 private:
  AppHandle app_;
  mutable int next_slot_ = 0;
};

// Runs the application of `setup` in this (child) process; never returns.
[[noreturn]] void run_bridge(BridgeSetup setup) {
  BuiltinParts parts = builtin_parts();
  parts.bridge.ipc_messages = [](const AppHandle&, const std::string&) {
    return [](runtime::SchemeRequest request) {
      std::lock_guard lock(recorder().mutex);
      recorder().messages.emplace_back(request.body.begin(), request.body.end());
      recorder().message_urls.push_back(request.uri);
      recorder().changed.notify_all();
    };
  };
  if (setup.adjust_parts) setup.adjust_parts(parts);
  AppBuilder builder = AppBuilder::create(std::move(parts));

  std::string page = setup.page;
  builder.register_uri_scheme_protocol(
      "test", [page](const AppHandle&, const std::string&, runtime::SchemeRequest request, runtime::SchemeResponder responder) {
        std::string path = request.uri.substr(std::string("test://localhost").size());
        if (path == "/page.html") return responder.respond(response(std::nullopt, "text/html", page));
        if (path == "/frame.html") return responder.respond(response(std::nullopt, "text/html", "<p>frame</p>"));
        responder.respond(response(std::nullopt, "text/plain", "not found", 404));
      });
  IpcAnswer answer = setup.answer;
  builder.register_uri_scheme_protocol(
      "ipc", [answer](const AppHandle&, const std::string&, runtime::SchemeRequest request, runtime::SchemeResponder responder) {
        SchemeCall call{request.method, request.uri, request.headers, std::string(request.body.begin(), request.body.end())};
        if (request.method != "POST") {
          {
            std::lock_guard lock(recorder().mutex);
            recorder().preflights.push_back(request.method);
          }
          auto answer = response(std::nullopt, std::nullopt, "");
          answer.headers.push_back({"Access-Control-Allow-Headers", "*"});
          return responder.respond(std::move(answer));
        }
        {
          std::lock_guard lock(recorder().mutex);
          recorder().calls.push_back(call);
          recorder().changed.notify_all();
        }
        answer(call, std::move(responder));
      });

  auto drive = setup.drive;
  builder.setup([drive](App& app) -> Result<void> {
    std::thread([handle = app.handle(), drive] {
      auto webview = handle.manager().get_webview("main");
      if (!webview) {
        say("no webview");
        (void)handle.request_exit(0);
        return;
      }
      Driver driver(handle, handle.runtime().webview(webview->window_id(), webview->id()));
      if (!driver.eval_until("document.readyState", "\"complete\"")) say("page never loaded");
      drive(driver);
      (void)handle.request_exit(0);
    }).detach();
    return {};
  });

  config::WindowConfig window = window_config("main");
  window.url = config::WebviewUrl{config::WebviewUrl::Kind::CustomProtocol, "test://localhost/page.html"};
  window.zoom_hotkeys_enabled = setup.zoom_hotkeys;
  auto app = builder.build(make_context({window}));
  if (!app) {
    say("build failed: %s", app.error().message().c_str());
    std::_Exit(2);
  }
  app->run([](const AppHandle&, const RunEvent&) {});
}

// ---------------------------------------------------------------------------
// The parent: runs a setup in its own process and reads its "name value" lines.

using Report = std::map<std::string, std::string>;

Report run(BridgeSetup setup) {
  std::optional<PrivateDisplay> display;
  if (setup.own_display) {
    display.emplace();
    EXPECT_TRUE(display->ready()) << display->error();
    if (!display->ready()) return {};
  }
  auto body = [&] { run_bridge(setup); };
  auto result = display ? run_scenario_on(*display, body, 90s) : run_scenario(body, 90s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  Report report;
  for (const auto& line : lines(result.out)) {
    auto space = line.find(' ');
    if (space == std::string::npos) {
      report[line] = "";
    } else {
      report[line.substr(0, space)] = line.substr(space + 1);
    }
  }
  if (::testing::Test::HasFailure()) std::printf("child output:\n%s\n%s\n", result.out.c_str(), result.err.c_str());
  return report;
}

std::string hex(const std::string& bytes) {
  std::string text;
  char buffer[4];
  for (unsigned char byte : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02x", byte);
    text += buffer;
  }
  return text;
}

// A JSON text with its object keys in one fixed order. WebKit hands results
// of evaluated script over with the keys of objects in an order of its own, so
// results are compared as values; where order matters the page lists it.
std::string same_order(const std::string& text) {
  json value = json::parse(text, nullptr, false);
  return value.is_discarded() ? text : value.dump();
}

bool is_decimal_u32(const std::string& text) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value <= UINT32_MAX;
}

// ---------------------------------------------------------------------------
// Globals and their protection.

// Looks through everything a page can reach from window and the bridge for a
// text: strings, and the source of every function.
const char* kSearch = R"JS(
(needle) => {
  const found = []
  const seen = new Set()
  const visit = (value, path, depth) => {
    if (typeof value === 'string') {
      if (value.includes(needle)) found.push(path)
      return
    }
    if (value === null || (typeof value !== 'object' && typeof value !== 'function')) return
    if (seen.has(value) || depth > 5) return
    seen.add(value)
    if (typeof value === 'function') {
      try { if (Function.prototype.toString.call(value).includes(needle)) found.push(path + '()') } catch (e) {}
    }
    if (value instanceof Map) {
      for (const [k, v] of value) visit(v, path + '.get(' + k + ')', depth + 1)
    }
    let names = []
    try { names = Object.getOwnPropertyNames(value) } catch (e) {}
    for (const name of names) {
      let child
      try { child = value[name] } catch (e) { continue }
      visit(child, path + '.' + name, depth + 1)
    }
  }
  visit(window.__VELORO_INTERNALS__, '__VELORO_INTERNALS__', 0)
  visit(window.__VELORO_EVENT_PLUGIN_INTERNALS__, '__VELORO_EVENT_PLUGIN_INTERNALS__', 0)
  for (const name of Object.getOwnPropertyNames(window)) {
    try { visit(window[name], 'window.' + name, 3) } catch (e) {}
  }
  if (document.documentElement.outerHTML.includes(needle)) found.push('document')
  return found
}
)JS";

TEST(PageBridge, GlobalsAreInPlaceBeforeThePageRunsAndCannotBeReplaced) {
  BridgeSetup setup;
  setup.page =
      "<title>bridge</title><script>window.atStart = { isVeloro: window.isVeloro, "
      "members: Object.getOwnPropertyNames(window.__VELORO_INTERNALS__) }</script>"
      "<iframe src='test://localhost/frame.html'></iframe>";
  setup.drive = [](Driver& d) {
    say("at-start %s", d.eval("window.atStart").c_str());
    say("descriptors %s",
        d.eval("(() => { const of = (o, n) => { const p = Object.getOwnPropertyDescriptor(o, n);"
               " return p ? [p.writable, p.enumerable, p.configurable] : 'missing' };"
               " const i = window.__VELORO_INTERNALS__; const all = {};"
               " for (const n of ['isVeloro', '__VELORO_INTERNALS__', '__VELORO_EVENT_PLUGIN_INTERNALS__',"
               "   '__internal_unstable_listeners_function_id__']) all['window.' + n] = of(window, n);"
               " for (const n of Object.getOwnPropertyNames(i)) all[n] = of(i, n);"
               " return all })()")
            .c_str());
    say("enumerable-members %s", d.eval("Object.keys(window.__VELORO_INTERNALS__)").c_str());
    say("overwrite %s",
        d.eval("(() => { const i = window.__VELORO_INTERNALS__, invoke = i.invoke;"
               " window.isVeloro = false; delete window.isVeloro; window.__VELORO_INTERNALS__ = {};"
               " i.invoke = () => 'replaced'; delete i.invoke; i.metadata = null;"
               " let strict; try { (() => { 'use strict'; i.invoke = 1 })(); strict = 'assigned' } catch (e) { strict = e.name }"
               " return [window.isVeloro, window.__VELORO_INTERNALS__ === i, i.invoke === invoke, i.metadata !== null, strict] })()")
            .c_str());
    say("metadata %s", d.eval("window.__VELORO_INTERNALS__.metadata").c_str());
    say("pattern %s",
        d.eval("(() => { const p = window.__VELORO_INTERNALS__.__VELORO_PATTERN__; p.pattern = 'other';"
               " return [p, Object.isFrozen(p)] })()")
            .c_str());
    say("path %s", d.eval("window.__VELORO_INTERNALS__.plugins.path").c_str());
    say("kinds %s",
        d.eval("(() => { const i = window.__VELORO_INTERNALS__; return [typeof i.ipc, Object.isFrozen(i.ipc),"
               " i.callbacks instanceof Map, typeof window.__VELORO_EVENT_PLUGIN_INTERNALS__.unregisterListener,"
               " typeof window.__internal_unstable_listeners_function_id__, typeof window.ipc.postMessage] })()")
            .c_str());
    say("convert %s",
        d.eval("[window.__VELORO_INTERNALS__.convertFileSrc('a b/c'),"
               " window.__VELORO_INTERNALS__.convertFileSrc('plugin:window|start_dragging', 'ipc')]")
            .c_str());
    d.eval_until("frames[0] && frames[0].document.readyState", "\"complete\"");
    say("frame %s", d.eval("[typeof frames[0].isVeloro, typeof frames[0].__VELORO_INTERNALS__]").c_str());

    // A call in flight, so the registry holds its callbacks while we look.
    d.eval("window.__VELORO_INTERNALS__.invoke('plugin:test|hold'); 0");
    say("key-found %s", d.eval("(" + std::string(kSearch) + ")(" + json(d.key()).dump() + ")").c_str());
    say("search-works %s", d.eval("(" + std::string(kSearch) + ")('brownfield')").c_str());

    // Zoom hotkeys are off by default: the key does nothing.
    d.eval("window.dispatchEvent(new KeyboardEvent('keydown', { key: '-', ctrlKey: true })); 0");
    d.settle("window.__VELORO_INTERNALS__.invoke('plugin:test|after-key')");
    std::string commands;
    for (const auto& call : d.calls()) commands += call.command() + ";";
    say("commands %s", commands.c_str());
  };
  Report report = run(setup);

  EXPECT_EQ(same_order(report["at-start"]),
            same_order(R"({"isVeloro":true,"members":["plugins","postMessage","metadata","__VELORO_PATTERN__","ipc",)"
            R"("convertFileSrc","transformCallback","unregisterCallback","runCallback","callbacks","invoke"]})"));
  json descriptors = json::parse(report["descriptors"], nullptr, false);
  ASSERT_TRUE(descriptors.is_object()) << report["descriptors"];
  EXPECT_EQ(descriptors.size(), 15u) << descriptors.dump();
  for (const auto& [name, flags] : descriptors.items()) {
    json expected = name == "plugins" ? json{true, true, true} : json{false, false, false};
    EXPECT_EQ(flags, expected) << name;
  }
  EXPECT_EQ(report["enumerable-members"], R"(["plugins"])");
  EXPECT_EQ(report["overwrite"], R"([true,true,true,true,"TypeError"])");
  EXPECT_EQ(same_order(report["metadata"]),
            same_order(R"({"currentWindow":{"label":"main"},"currentWebview":{"label":"main"}})"));
  EXPECT_EQ(report["pattern"], R"([{"pattern":"brownfield"},true])");
  EXPECT_EQ(same_order(report["path"]), same_order(R"({"sep":"/","delimiter":":"})"));
  EXPECT_EQ(report["kinds"], R"(["function",true,true,"function","function","function"])");
  EXPECT_EQ(report["convert"], R"(["asset://localhost/a%20b%2Fc","ipc://localhost/plugin%3Awindow%7Cstart_dragging"])");
  EXPECT_EQ(report["frame"], R"(["undefined","undefined"])");
  EXPECT_EQ(report["key-found"], "[]");
  // The pattern's value, and the dispatcher, whose source compares with it:
  // the search reads strings and function sources alike.
  EXPECT_EQ(report["search-works"], R"JS(["__VELORO_INTERNALS__.__VELORO_PATTERN__.pattern","__VELORO_INTERNALS__.ipc()"])JS");
  EXPECT_EQ(report["commands"], "plugin:test|hold;plugin:test|after-key;");
}

// ---------------------------------------------------------------------------
// What a call sends over the "ipc" scheme.

TEST(PageBridge, ACallIsAPostToTheIpcSchemeWithItsIdsKeyAndEncodedPayload) {
  struct Case {
    const char* name;
    std::string expression;
    std::string content_type;
    std::string body;  // text for JSON, hex for bytes
    std::string settled;
  };
  const std::vector<Case> cases = {
      {"no-payload", "invoke('plugin:test|none')", "application/json", "{}", R"({"ok":{}})"},
      {"null", "invoke('plugin:test|null', null)", "application/json", "null", R"({"ok":null})"},
      {"bytes", "invoke('plugin:test|bytes', new Uint8Array([1, 2, 3]))", "application/octet-stream", "010203",
       R"({"ok":{"arrayBuffer":[1,2,3]}})"},
      {"buffer", "invoke('plugin:test|buffer', new Uint8Array([4, 5]).buffer)", "application/octet-stream", "0405",
       R"({"ok":{"arrayBuffer":[4,5]}})"},
      {"view", "invoke('plugin:test|view', new DataView(new Uint8Array([6]).buffer))", "application/octet-stream", "06",
       R"({"ok":{"arrayBuffer":[6]}})"},
      {"nested-bytes", "invoke('plugin:test|nested', { bytes: new Uint8Array([1, 2, 3]), buffer: new Uint8Array([4]).buffer })",
       "application/json", R"({"bytes":[1,2,3],"buffer":[4]})", R"({"ok":{"bytes":[1,2,3],"buffer":[4]}})"},
      {"map", "invoke('plugin:test|map', { map: new Map([['a', 1], ['b', new Map([['c', true]])]]) })",
       "application/json", R"({"map":{"a":1,"b":{"c":true}}})", R"({"ok":{"map":{"a":1,"b":{"c":true}}}})"},
      {"to-ipc-hook", "invoke('plugin:test|channel', { onEvent: { __VELORO_TO_IPC_KEY__: () => '__CHANNEL__:7' } })",
       "application/json", R"({"onEvent":"__CHANNEL__:7"})", R"({"ok":{"onEvent":"__CHANNEL__:7"}})"},
      // Objects without a prototype, and objects of a class whose prototype
      // says how they travel (as the page API's channels do).
      {"null-prototype", "invoke('plugin:test|bare', Object.assign(Object.create(null), { map: new Map([['a', 1]]), n: 2 }))",
       "application/json", R"({"map":{"a":1},"n":2})", R"({"ok":{"map":{"a":1},"n":2}})"},
      {"class-hook", "invoke('plugin:test|hooked', { ch: new (class { __VELORO_TO_IPC_KEY__() { return '__CHANNEL__:9' } })() })",
       "application/json", R"({"ch":"__CHANNEL__:9"})", R"({"ok":{"ch":"__CHANNEL__:9"}})"},
      // Flat records of primitives are written without the replacer: a getter
      // is still read once, a toJSON still has its result converted, and
      // members JSON has no form for are still left out.
      {"getter", "invoke('plugin:test|getter', { n: 1, get reads() { return window.__reads = (window.__reads || 0) + 1 } })",
       "application/json", R"({"n":1,"reads":1})", R"({"ok":{"n":1,"reads":1}})"},
      {"own-to-json", "invoke('plugin:test|json', { n: 1, toJSON() { return { m: new Map([['a', 2]]) } } })",
       "application/json", R"({"m":{"a":2}})", R"({"ok":{"m":{"a":2}}})"},
      {"unwritable-members", "invoke('plugin:test|skip', { a: undefined, f() {}, s: 'x', [Symbol('k')]: 1 })",
       "application/json", R"({"s":"x"})", R"({"ok":{"s":"x"}})"},
      // A plain array of byte values goes as those bytes, never as the text "1,2,255".
      {"byte-array", "invoke('plugin:test|array', [1, 2, 255])", "application/octet-stream", "0102ff",
       R"({"ok":{"arrayBuffer":[1,2,255]}})"},
      // Any other plain array could not be bytes, and goes whole as JSON.
      {"other-array", "invoke('plugin:test|words', ['a,b', 'c', 300])", "application/json", R"(["a,b","c",300])",
       R"({"ok":["a,b","c",300]})"},
  };
  BridgeSetup setup;
  setup.drive = [&cases](Driver& d) {
    for (const auto& c : cases) {
      say("settled-%s %s", c.name, d.settle("window.__VELORO_INTERNALS__." + c.expression).c_str());
    }
    auto calls = d.calls();
    for (size_t i = 0; i < calls.size() && i < cases.size(); ++i) {
      const auto& call = calls[i];
      bool is_json = call.header("Content-Type").value_or("") == "application/json";
      say("sent-%s %s %s %s %s", cases[i].name, call.method.c_str(), call.command().c_str(),
          call.header("Content-Type").value_or("none").c_str(), is_json ? call.body.c_str() : hex(call.body).c_str());
      std::string callback = call.header("Veloro-Callback").value_or("");
      std::string error = call.header("Veloro-Error").value_or("");
      bool ids_ok = is_decimal_u32(callback) && is_decimal_u32(error) && callback != error;
      std::string left = d.eval("[window.__VELORO_INTERNALS__.callbacks.has(" + (ids_ok ? callback : "0") +
                                "), window.__VELORO_INTERNALS__.callbacks.has(" + (ids_ok ? error : "0") + ")]");
      say("ids-%s %d %s", cases[i].name, ids_ok, left.c_str());
      say("key-%s %d", cases[i].name, call.header("Veloro-Invoke-Key").value_or("") == d.key());
      say("origin-%s %s", cases[i].name, call.header("Origin").value_or("none").c_str());
    }
    say("calls %zu", calls.size());
  };
  Report report = run(setup);
  EXPECT_EQ(report["calls"], std::to_string(cases.size()));
  for (const auto& c : cases) {
    std::string command = c.expression.substr(c.expression.find('\'') + 1);
    command = command.substr(0, command.find('\''));
    EXPECT_EQ(report[std::string("sent-") + c.name], "POST " + command + " " + c.content_type + " " + c.body) << c.name;
    EXPECT_EQ(same_order(report[std::string("settled-") + c.name]), same_order(c.settled)) << c.name;
    // Both callbacks are gone once the call is answered.
    EXPECT_EQ(report[std::string("ids-") + c.name], "1 [false,false]") << c.name;
    EXPECT_EQ(report[std::string("key-") + c.name], "1") << c.name;
    EXPECT_EQ(report[std::string("origin-") + c.name], "test://localhost") << c.name;
  }
}

TEST(PageBridge, TheUrlEncodesTheCommandAndOptionHeadersGoAlongWithoutOverridingTheBridgesOwn) {
  BridgeSetup setup;
  setup.drive = [](Driver& d) {
    d.settle("window.__VELORO_INTERNALS__.invoke('plugin:a b|c/d?', {}, { headers: { 'X-Extra': 'yes',"
             " 'Veloro-Callback': 'forged', 'veloro-invoke-key': 'forged', 'Content-Type': 'text/html' } })");
    d.settle("window.__VELORO_INTERNALS__.invoke('plugin:test|pairs', {}, { headers: [['X-Pair', 'p']] })");
    auto calls = d.calls();
    if (calls.size() != 2) return say("calls %zu", calls.size());
    say("url %s", calls[0].url.c_str());
    say("extra %s", calls[0].header("X-Extra").value_or("none").c_str());
    say("callback-numeric %d", is_decimal_u32(calls[0].header("Veloro-Callback").value_or("")));
    say("key-kept %d", calls[0].header("Veloro-Invoke-Key").value_or("") == d.key());
    say("content-type %s", calls[0].header("Content-Type").value_or("none").c_str());
    say("pair %s", calls[1].header("X-Pair").value_or("none").c_str());
  };
  Report report = run(setup);
  EXPECT_EQ(report["url"], "ipc://localhost/plugin%3Aa%20b%7Cc%2Fd%3F");
  EXPECT_EQ(report["extra"], "yes");
  EXPECT_EQ(report["callback-numeric"], "1");
  EXPECT_EQ(report["key-kept"], "1");
  EXPECT_EQ(report["content-type"], "application/json");
  EXPECT_EQ(report["pair"], "p");
}

// ---------------------------------------------------------------------------
// How replies are read.

TEST(PageBridge, RepliesAreReadByContentTypeCutAtTheFirstCommaAndSettledByVeloroResponse) {
  struct Case {
    const char* command;
    std::optional<std::string> veloro_response;
    std::optional<std::string> content_type;
    std::string body;
    uint16_t status;
    std::string settled;
  };
  static const std::vector<Case> cases = {
      {"json", "ok", "application/json", R"({"a":1})", 200, R"({"ok":{"a":1}})"},
      {"text", "ok", "text/plain", "hello", 200, R"({"ok":"hello"})"},
      {"comma", "ok", "text/plain,application/json", "hi", 200, R"({"ok":"hi"})"},
      {"charset", "ok", "application/json; charset=utf-8", R"({"a":1})", 200,
       R"({"ok":{"arrayBuffer":[123,34,97,34,58,49,125]}})"},
      {"empty-type", "ok", "", "{}", 200, R"({"ok":{"arrayBuffer":[123,125]}})"},
      {"no-type", "ok", std::nullopt, "{}", 200, R"({"ok":{"arrayBuffer":[123,125]}})"},
      {"raw", "ok", "application/octet-stream", "\x09\x08", 200, R"({"ok":{"arrayBuffer":[9,8]}})"},
      {"error-string", "error", "application/json", R"("boom")", 200, R"({"err":"boom"})"},
      {"error-object", "error", "application/json", R"({"code":1})", 200, R"({"err":{"code":1}})"},
      {"no-verdict", std::nullopt, "application/json", "1", 200, R"({"err":1})"},
      // A request the transport could not parse: no verdict, a text body.
      {"unparsed", std::nullopt, "text/plain", "missing Origin header", 500, R"({"err":"missing Origin header"})"},
  };
  BridgeSetup setup;
  setup.answer = [](const SchemeCall& call, runtime::SchemeResponder responder) {
    std::string name = call.command().substr(std::string("plugin:test|").size());
    for (const auto& c : cases) {
      if (name == c.command) return responder.respond(response(c.veloro_response, c.content_type, c.body, c.status));
    }
    echo(call, std::move(responder));
  };
  setup.drive = [](Driver& d) {
    for (const auto& c : cases) {
      say("%s %s", c.command,
          d.settle(std::string("window.__VELORO_INTERNALS__.invoke('plugin:test|") + c.command + "')").c_str());
    }
  };
  Report report = run(setup);
  for (const auto& c : cases) EXPECT_EQ(report[c.command], c.settled) << c.command;
}

TEST(PageBridge, RepliesArrivingOutOfOrderSettleTheirOwnCalls) {
  BridgeSetup setup;
  setup.answer = [](const SchemeCall& call, runtime::SchemeResponder responder) {
    // Hold the three calls, then answer them last first from another thread.
    static std::vector<std::pair<std::string, runtime::SchemeResponder>> held;
    held.emplace_back(call.command(), std::move(responder));
    if (held.size() < 3) return;
    std::thread([all = std::move(held)]() mutable {
      for (auto it = all.rbegin(); it != all.rend(); ++it) {
        it->second.respond(response("ok", "application/json", json(it->first).dump()));
        std::this_thread::sleep_for(50ms);  // the scenario: answers that come apart, not in one batch
      }
    }).detach();
  };
  setup.drive = [](Driver& d) {
    say("settled %s", d.settle("Promise.all(['one', 'two', 'three'].map((n) =>"
                               " window.__VELORO_INTERNALS__.invoke('plugin:test|' + n)))")
                          .c_str());
  };
  Report report = run(setup);
  EXPECT_EQ(report["settled"], R"({"ok":["plugin:test|one","plugin:test|two","plugin:test|three"]})");
}

// ---------------------------------------------------------------------------
// The fallback road.

// Records the page's console warnings.
const char* kWarningRecorder =
    "<title>bridge</title><script>window.warnings = []; const warn = console.warn;"
    " console.warn = (...args) => { window.warnings.push(args.map(String).join(' ')); warn.apply(console, args) }"
    "</script>";

enum class SchemeFailure { DroppedRequest, NoAccessControlHeaders };

void fallback_case(SchemeFailure failure) {
  BridgeSetup setup;
  setup.page = kWarningRecorder;
  setup.answer = [failure](const SchemeCall& call, runtime::SchemeResponder responder) {
    if (call.command() != "plugin:test|fails") return echo(call, std::move(responder));
    if (failure == SchemeFailure::NoAccessControlHeaders) {
      responder.respond(response("ok", "application/json", "{}", 500, false));
    }
    // Otherwise the responder is dropped, which fails the request.
  };
  setup.drive = [](Driver& d) {
    d.eval("window.first = window.__VELORO_INTERNALS__.invoke('plugin:test|fails', { n: 1 },"
           " { headers: { 'X-Extra': 'yes' } }); 0");
    if (!d.wait_messages(1)) return say("no fallback message");
    say("warning %s", d.eval("window.warnings[0]").c_str());
    json first = json::parse(d.messages()[0], nullptr, false);
    std::vector<std::string> keys;
    for (const auto& [key, value] : first.items()) keys.push_back(key);
    say("keys %s", json(keys).dump().c_str());
    say("first %s %s %s", first.value("cmd", "").c_str(), first["options"].dump().c_str(), first["payload"].dump().c_str());
    say("first-key %d", first.value("__VELORO_INVOKE_KEY__", "") == d.key());
    // The reply comes back by script, as native code delivers it on this road.
    d.eval("window.__VELORO_INTERNALS__.runCallback(" + first["callback"].dump() + ", { answered: 1 }); 0");
    say("first-settled %s", d.settle("window.first").c_str());

    // Every later call of the page takes the fallback road at once.
    d.eval("window.second = window.__VELORO_INTERNALS__.invoke('plugin:test|second', new Uint8Array([1, 2, 3])); 0");
    if (!d.wait_messages(2)) return say("no second message");
    json second = json::parse(d.messages()[1], nullptr, false);
    say("second %s %s %s", second.value("cmd", "").c_str(), second["options"].dump().c_str(), second["payload"].dump().c_str());
    d.eval("window.__VELORO_INTERNALS__.runCallback(" + second["error"].dump() + ", 'refused'); 0");
    say("second-settled %s", d.settle("window.second").c_str());
    say("scheme-calls-before-reload %zu", d.calls().size());
    say("warnings %s", d.eval("window.warnings.length").c_str());

    // A new page starts on the custom scheme again.
    d.eval("location.reload(); 0");
    d.eval_until("window.first === undefined && document.readyState", "\"complete\"");
    say("after-reload %s", d.settle("window.__VELORO_INTERNALS__.invoke('plugin:test|after-reload', { r: 1 })").c_str());
    say("scheme-calls-after-reload %zu", d.calls().size());
    say("messages %zu", d.messages().size());
  };
  Report report = run(setup);
  // The reason after the sentence is WebKit's own.
  EXPECT_EQ(report["warning"].rfind("\"IPC custom protocol failed, Veloro will now use the postMessage interface instead ", 0), 0u)
      << report["warning"];
  // With the address of the document that sent it.
  EXPECT_EQ(report["keys"], R"(["__VELORO_INVOKE_KEY__","__VELORO_PAGE_URL__","callback","cmd","error","options","payload"])");
  EXPECT_EQ(report["first"], R"(plugin:test|fails {"customProtocolIpcBlocked":true,"headers":{"X-Extra":"yes"}} {"n":1})");
  EXPECT_EQ(report["first-key"], "1");
  EXPECT_EQ(report["first-settled"], R"({"ok":{"answered":1}})");
  EXPECT_EQ(report["second"], R"(plugin:test|second {"customProtocolIpcBlocked":true} [1,2,3])");
  EXPECT_EQ(report["second-settled"], R"({"err":"refused"})");
  EXPECT_EQ(report["scheme-calls-before-reload"], "1");
  EXPECT_EQ(report["warnings"], "1");
  EXPECT_EQ(report["after-reload"], R"({"ok":{"r":1}})");
  EXPECT_EQ(report["scheme-calls-after-reload"], "2");
  EXPECT_EQ(report["messages"], "2");
}

TEST(PageBridge, ADroppedSchemeRequestSendsThisAndEveryLaterCallByMessage) { fallback_case(SchemeFailure::DroppedRequest); }

TEST(PageBridge, AResponseWithoutAccessControlHeadersSendsThisAndEveryLaterCallByMessage) {
  fallback_case(SchemeFailure::NoAccessControlHeaders);
}

// ---------------------------------------------------------------------------
// Callbacks.

TEST(PageBridge, CallbacksAreKeyedByRandomIdsAndOnceCallbacksRemoveThemselves) {
  BridgeSetup setup;
  setup.page = kWarningRecorder;
  // "hold" is never answered, not even by a responder dropped at exit;
  // anything else is echoed.
  setup.answer = [](const SchemeCall& call, runtime::SchemeResponder responder) {
    static auto& held = *new std::vector<runtime::SchemeResponder>;
    if (call.command() == "plugin:test|hold") return held.push_back(std::move(responder));
    echo(call, std::move(responder));
  };
  setup.drive = [](Driver& d) {
    const std::string i = "window.__VELORO_INTERNALS__";
    say("ids %s", d.eval("(() => { const i = " + i + "; const a = i.transformCallback(() => 1), b = i.transformCallback();"
                         " return [a, b].every((id) => Number.isInteger(id) && id >= 0 && id < 2 ** 32) && a !== b })()")
                      .c_str());
    say("source %s", d.eval("(() => { const i = " + i + "; const real = Crypto.prototype.getRandomValues;"
                            " Crypto.prototype.getRandomValues = function (array) { array[0] = 4000000000; return array };"
                            " const id = i.transformCallback(() => 1); Crypto.prototype.getRandomValues = real; return id })()")
                          .c_str());
    say("once %s", d.eval("(() => { const i = " + i + "; let calls = 0;"
                           " const id = i.transformCallback((data) => { calls += data; return 'result' }, true);"
                           " const first = i.runCallback(id, 2), present = i.callbacks.has(id); i.runCallback(id, 5);"
                           " return [first, present, calls] })()")
                        .c_str());
    say("kept %s", d.eval("(() => { const i = " + i + "; let calls = 0;"
                          " const id = i.transformCallback(() => ++calls);"
                          " i.runCallback(id); i.runCallback(id); const present = i.callbacks.has(id);"
                          " i.unregisterCallback(id); i.unregisterCallback(id); i.runCallback(id);"
                          " return [calls, present, i.callbacks.has(id)] })()")
                       .c_str());
    say("no-function %s", d.eval("(() => { const i = " + i + "; const id = i.transformCallback(undefined, true);"
                                 " return [i.runCallback(id, 1) === undefined, i.callbacks.has(id)] })()")
                              .c_str());
    say("unknown %s", d.eval("window.warnings.length = 0; " + i + ".runCallback(4242, 1); window.warnings").c_str());
    // A call's two ids come from the page's crypto, one draw each, and sit
    // in the registry while the call is out; settling either one through
    // runCallback settles the call and removes both.
    say("call-ids %s", d.eval("(() => { const i = " + i + "; const real = Crypto.prototype.getRandomValues; let next = 3000000001;"
                              " Crypto.prototype.getRandomValues = function (array) { array[0] = next++; return array };"
                              " window.held = i.invoke('plugin:test|hold').then((v) => 'resolved ' + v, (e) => 'rejected ' + e);"
                              " Crypto.prototype.getRandomValues = real;"
                              " return [i.callbacks.has(3000000001), i.callbacks.has(3000000002)] })()")
                           .c_str());
    say("settled-by-page %s", d.eval("(() => { const i = " + i + "; const ran = i.runCallback(3000000002, 'by page');"
                                     " return [ran, i.callbacks.has(3000000001), i.callbacks.has(3000000002)] })()")
                                  .c_str());
    say("held %s", d.settle("window.held").c_str());
    // A settled call leaves nothing behind, whichever way it settled.
    say("size %s", d.eval(i + ".callbacks.size").c_str());
    d.settle(i + ".invoke('plugin:test|resolves')");
    say("size-after %s", d.eval(i + ".callbacks.size").c_str());
  };
  Report report = run(setup);
  EXPECT_EQ(report["ids"], "true");
  EXPECT_EQ(report["source"], "4000000000");
  EXPECT_EQ(report["once"], R"(["result",false,2])");
  EXPECT_EQ(report["kept"], "[2,true,false]");
  EXPECT_EQ(report["no-function"], "[true,false]");
  EXPECT_EQ(report["unknown"],
            R"(["[VELORO] Couldn't find callback id 4242. This can happen when the page was reloaded while a native )"
            R"(asynchronous operation was still running."])");
  EXPECT_EQ(report["call-ids"], "[true,true]");
  EXPECT_EQ(report["settled-by-page"], "[null,false,false]");
  EXPECT_EQ(report["held"], R"({"ok":"rejected by page"})");
  EXPECT_EQ(report["size-after"], report["size"]);
}

TEST(PageBridge, AFailingCallbackIsNotAFailureOfTheScheme) {
  BridgeSetup setup;
  setup.page = kWarningRecorder;
  setup.drive = [](Driver& d) {
    d.eval("(() => { const i = window.__VELORO_INTERNALS__;"
           " const callback = i.transformCallback(() => { window.callbackRan = true; throw new Error('callback broke') }, true);"
           " const error = i.transformCallback(() => {}, true);"
           " i.postMessage({ cmd: 'plugin:test|throws', callback, error, payload: {} }) })(); 0");
    d.wait_calls(1);
    // Whatever the failure sets off starts with the callback: the next call
    // goes after it, so its answer comes after any retry or fallback.
    d.eval_until("window.callbackRan === true", "true");
    say("next %s", d.settle("window.__VELORO_INTERNALS__.invoke('plugin:test|next')").c_str());
    say("scheme-calls %zu", d.calls().size());
    say("messages %zu", d.messages().size());
    say("warnings %s", d.eval("window.warnings").c_str());
  };
  Report report = run(setup);
  EXPECT_EQ(report["next"], R"({"ok":{}})");
  EXPECT_EQ(report["scheme-calls"], "2");
  EXPECT_EQ(report["messages"], "0");
  EXPECT_EQ(report["warnings"], "[]");
}

TEST(PageBridge, CallsMadeBeforeTheDispatcherExistsWaitForItAndGoInOrder) {
  BridgeSetup setup;
  // A page with the bootstrap and the core script only: no IPC dispatcher yet.
  setup.adjust_parts = [](BuiltinParts& parts) {
    parts.bridge.scripts = [](const AppHandle& app, const WebviewScriptOptions&) {
      return std::vector<runtime::InitScript>{{ipc::bootstrap_script(), true},
                                              {ipc::core_script(false, app.manager().invoke_key()), true}};
    };
  };
  setup.drive = [](Driver& d) {
    const std::string i = "window.__VELORO_INTERNALS__";
    // Until the dispatcher comes, each look for it is counted.
    d.eval("window.looks = 0; Object.defineProperty(" + i +
           ", 'ipc', { configurable: true, get() { window.looks++; return undefined } }); 0");
    d.eval(i + ".invoke('plugin:test|q1', { n: 1 }); " + i + ".invoke('plugin:test|q2'); window.looks = 0; 0");
    // The calls have waited through three looks that found no dispatcher.
    say("waited %s", d.eval_until("window.looks >= 3", "true") ? "yes" : "no");
    d.eval("window.sent = []; Object.defineProperty(" + i + ", 'ipc', { value: (m) => window.sent.push([m.cmd, m.payload]) }); 0");
    say("queued %s", d.eval_until("window.sent.length", "2", 2s) ? d.eval("window.sent").c_str() : "never sent");
    // Once the dispatcher is there a call goes straight to it.
    say("direct %s", d.eval(i + ".invoke('plugin:test|q3'); window.sent.length").c_str());
  };
  Report report = run(setup);
  EXPECT_EQ(report["waited"], "yes");
  EXPECT_EQ(report["queued"], R"([["plugin:test|q1",{"n":1}],["plugin:test|q2",{}]])");
  EXPECT_EQ(report["direct"], "3");
}

// ---------------------------------------------------------------------------
// Zoom hotkeys: key presses through the X server, wheel turns as page events.
//
// Input goes in by XTest, as a keyboard and a mouse would send it: GDK reads
// XInput 2 events and never sees the core events that gdk_test_simulate_key
// and gdk_test_simulate_button send, and those carry no time, which would make
// every click a double click.

// Puts the pointer at (x, y) of the webview, so that it and its window get
// the input that follows.
Display* point_at(WebKitWebView* view, int x, int y) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  Display* display = GDK_WINDOW_XDISPLAY(window);
  int left = 0, top = 0;
  gdk_window_get_origin(window, &left, &top);
  XTestFakeMotionEvent(display, -1, left + x, top + y, CurrentTime);
  return display;
}

void press_key(const Driver& d, guint keyval, GdkModifierType modifiers) {
  d.on_main([=](WebKitWebView* view) {
    Display* display = point_at(view, 10, 10);
    KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    KeyCode key = XKeysymToKeycode(display, keyval);
    bool with_control = modifiers & GDK_CONTROL_MASK;
    if (with_control) XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    if (with_control) XTestFakeKeyEvent(display, control, False, CurrentTime);
    XFlush(display);
  });
}

std::vector<std::string> zoom_payloads(const Driver& d) {
  std::vector<std::string> payloads;
  for (const auto& call : d.calls()) {
    if (call.command() == "plugin:webview|set_webview_zoom") payloads.push_back(call.body);
  }
  return payloads;
}

TEST(PageBridge, ZoomHotkeysStepByAFifthWithinTheirBoundsAndSendEachLevel) {
  BridgeSetup setup;
  setup.zoom_hotkeys = true;
  setup.own_display = true;
  setup.drive = [](Driver& d) {
    size_t sent = 0;
    auto step = [&](guint keyval, GdkModifierType modifiers, bool expect_call) {
      press_key(d, keyval, modifiers);
      // A key that must do nothing is followed by Control+0, which must send the
      // level 1: its call comes after any call of the first key's, so the
      // payloads show one that should not be there.
      if (!expect_call) press_key(d, GDK_KEY_0, GDK_CONTROL_MASK);
      d.wait_calls(++sent);
    };
    for (int i = 0; i < 6; ++i) step(GDK_KEY_minus, GDK_CONTROL_MASK, true);
    step(GDK_KEY_minus, GdkModifierType(0), false);  // without Control: nothing
    step(GDK_KEY_0, GDK_CONTROL_MASK, true);
    step(GDK_KEY_equal, GDK_CONTROL_MASK, true);
    step(GDK_KEY_a, GDK_CONTROL_MASK, false);  // another key: nothing
    // The zoom listener runs before the page's and prevents the default action.
    d.eval("window.wheelDefaultPrevented = [];"
           " window.addEventListener('mousewheel', (e) => { window.wheelDefaultPrevented.push(e.defaultPrevented) }); 0");
    d.eval("window.dispatchEvent(new WheelEvent('mousewheel', { deltaY: -1, ctrlKey: true, cancelable: true })); 0");
    d.wait_calls(++sent);
    d.eval("window.dispatchEvent(new WheelEvent('mousewheel', { deltaY: 3, ctrlKey: true, cancelable: true })); 0");
    d.wait_calls(++sent);
    d.eval("window.dispatchEvent(new WheelEvent('mousewheel', { deltaY: 3, cancelable: true })); 0");
    // Without Control nothing is sent: a wheel turn with Control after it is the fence.
    d.eval("window.dispatchEvent(new WheelEvent('mousewheel', { deltaY: -1, ctrlKey: true, cancelable: true })); 0");
    d.wait_calls(++sent);
    say("payloads %s", json(zoom_payloads(d)).dump().c_str());
    say("wheel-default-prevented %s", d.eval("window.wheelDefaultPrevented").c_str());
  };
  Report report = run(setup);

  // The expected levels, computed the way the page does in binary floating point.
  std::vector<std::string> expected;
  double level = 1;
  auto add = [&](double next) {
    level = std::min(std::max(next, 0.2), 10.0);
    // A whole number is written without a fraction, as JSON.stringify does.
    json value = level == static_cast<double>(static_cast<int64_t>(level)) ? json(static_cast<int64_t>(level)) : json(level);
    expected.push_back(json{{"value", value}}.dump());
  };
  for (int i = 0; i < 6; ++i) add(level - 0.2);
  add(1);  // the fence after Minus without Control
  add(1);
  add(level + 0.2);
  add(1);  // the fence after Control+A
  add(level + 0.2);  // wheel towards the user
  add(level - 0.2);  // wheel away
  add(level + 0.2);  // the fence after the wheel without Control
  EXPECT_EQ(report["payloads"], json(expected).dump());
  // Four steps down leave floating-point residue above the bound; the fifth hits it.
  ASSERT_GE(expected.size(), 5u);
  EXPECT_NE(expected[3], R"({"value":0.2})");
  EXPECT_GT(json::parse(expected[3])["value"].get<double>(), 0.2);
  EXPECT_EQ(expected[4], R"({"value":0.2})");
  EXPECT_EQ(expected[6], R"({"value":1})");
  // With Control the default is prevented; without it the wheel is left alone.
  EXPECT_EQ(report["wheel-default-prevented"], "[true,true,false,true]");
}

// ---------------------------------------------------------------------------
// Drag regions.

const char* kDragPage = R"HTML(<title>bridge</title>
<style>body { margin: 0 } div, span, button { display: block; min-height: 20px }</style>
<div id="plain" data-veloro-drag-region style="height: 80px">
  <span id="plain-child">child</span><button id="plain-button">button</button>
</div>
<button id="marked-button" data-veloro-drag-region>marked button</button>
<div id="true-div" data-veloro-drag-region="true">true</div>
<div id="deep" data-veloro-drag-region="deep">
  <span id="deep-child">child</span>
  <button id="deep-button">button</button>
  <a id="deep-link" href="#">link</a>
  <div id="deep-role" role="button">role</div>
  <div id="deep-tab" role="presentation" tabindex="0">tabindex</div>
  <div id="deep-tab-negative" tabindex="-1">tabindex -1</div>
  <div id="deep-editable" contenteditable>editable</div>
  <div id="deep-not-editable" contenteditable="false">not editable</div>
  <div data-veloro-drag-region="false"><span id="deep-false-child">false</span></div>
  <div data-veloro-drag-region="maybe"><span id="deep-other-value-child">other value</span></div>
  <div data-veloro-drag-region><span id="deep-plain-child">plain inside deep</span></div>
  <svg width="20" height="20"><circle id="deep-svg" cx="10" cy="10" r="5"/></svg>
</div>
<span id="unmarked">unmarked</span>
<script>
  // Listens after the drag regions: a drag stops the event before it gets here.
  window.seenByPage = []
  document.addEventListener('mousedown', (e) => window.seenByPage.push(e.target.id))
  window.press = (id, button, detail) => {
    const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true, composed: true, button, detail })
    document.getElementById(id).dispatchEvent(event)
    return event.defaultPrevented
  }
</script>)HTML";

TEST(PageBridge, DragRegionsDecideFromTheTargetOutwards) {
  struct Case {
    const char* id;
    int button;
    int detail;
    const char* command;  // nullptr: no drag
  };
  static const std::vector<Case> cases = {
      {"plain", 0, 1, "start_dragging"},
      {"plain-child", 0, 1, nullptr},
      {"plain-button", 0, 1, nullptr},
      {"marked-button", 0, 1, "start_dragging"},
      {"true-div", 0, 1, "start_dragging"},
      {"deep-child", 0, 1, "start_dragging"},
      {"deep", 0, 1, "start_dragging"},
      {"deep-button", 0, 1, nullptr},
      {"deep-link", 0, 1, nullptr},
      {"deep-role", 0, 1, nullptr},
      {"deep-tab", 0, 1, nullptr},
      {"deep-tab-negative", 0, 1, "start_dragging"},
      {"deep-editable", 0, 1, nullptr},
      {"deep-not-editable", 0, 1, "start_dragging"},
      {"deep-false-child", 0, 1, nullptr},
      {"deep-other-value-child", 0, 1, "start_dragging"},
      {"deep-plain-child", 0, 1, nullptr},
      {"deep-svg", 0, 1, "start_dragging"},
      {"unmarked", 0, 1, nullptr},
      {"plain", 0, 2, "internal_toggle_maximize"},
      {"plain", 0, 3, nullptr},
      {"plain", 0, 0, nullptr},
      {"plain", 1, 1, nullptr},
      {"plain", 2, 1, nullptr},
  };
  BridgeSetup setup;
  setup.page = kDragPage;
  setup.drive = [](Driver& d) {
    size_t expected_calls = 0;
    for (const auto& c : cases) {
      std::string prevented = d.eval(std::string("window.press('") + c.id + "', " + std::to_string(c.button) + ", " +
                                     std::to_string(c.detail) + ")");
      // One at a time, so each call is known to come from its own press.
      std::string command = "none";
      if (c.command) {
        if (d.wait_calls(++expected_calls)) command = d.calls().back().command();
      } else {
        // A call of the page's own after the press: any call the press made comes before it.
        d.settle("window.__VELORO_INTERNALS__.invoke('plugin:test|fence')");
        auto calls = d.calls();
        if (calls.size() > expected_calls + 1) command = "unexpected " + calls[expected_calls].command();
        expected_calls = calls.size();
      }
      say("%s/%d/%d %s %s", c.id, c.button, c.detail, prevented.c_str(), command.c_str());
    }
    say("seen-by-page %s", d.eval("window.seenByPage.length").c_str());
  };
  Report report = run(setup);
  size_t drags = 0;
  for (const auto& c : cases) {
    std::string key = std::string(c.id) + "/" + std::to_string(c.button) + "/" + std::to_string(c.detail);
    std::string expected = c.command ? std::string("true plugin:window|") + c.command : "false none";
    EXPECT_EQ(report[key], expected) << key;
    drags += c.command != nullptr;
  }
  EXPECT_EQ(report["seen-by-page"], std::to_string(cases.size() - drags));
}

TEST(PageBridge, RealClicksOnADragRegionStartADragAndADoubleClickToggles) {
  BridgeSetup setup;
  setup.page = kDragPage;
  setup.own_display = true;
  setup.drive = [](Driver& d) {
    auto click = [&](const char* id) {
      json rect = json::parse(d.eval(std::string("(() => { const r = document.getElementById('") + id +
                                     "').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2] })()"),
                              nullptr, false);
      if (!rect.is_array()) return;
      int x = static_cast<int>(rect[0].get<double>()), y = static_cast<int>(rect[1].get<double>());
      d.on_main([=](WebKitWebView* view) {
        Display* display = point_at(view, x, y);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
      });
    };
    click("plain-button");
    // A person's timing is the subject here: these pauses go beyond the
    // double-click time, so that the next click is a single one.
    std::this_thread::sleep_for(600ms);
    click("plain");
    d.wait_calls(1);
    std::this_thread::sleep_for(600ms);
    click("plain");
    click("plain");
    d.wait_calls(3);
    // A last click that the page sees: a call made by the earlier clicks came before it.
    click("unmarked");
    d.eval_until("window.seenByPage.includes('unmarked')", "true");
    std::string commands;
    for (const auto& call : d.calls()) commands += call.command() + ";";
    say("commands %s", commands.c_str());
    say("seen-by-page %s", d.eval("window.seenByPage").c_str());
  };
  Report report = run(setup);
  EXPECT_EQ(report["commands"], "plugin:window|start_dragging;plugin:window|start_dragging;plugin:window|internal_toggle_maximize;");
  EXPECT_EQ(report["seen-by-page"], R"(["plain-button","unmarked"])");
}

}  // namespace
}  // namespace veloro::test
