// Page-call costs of the bridge against the bare web engine, measured in one
// run of one program with the same page: a bare custom scheme handler that
// echoes, bare script-message handlers that answer with one evaluated script,
// and one evaluated script per channel message or event. Prints each figure and its
// ratio to the bare one. Small calls, sequential or 64 in flight, alternate
// blocks of Veloro and bare calls and compare the medians of the blocks, so
// that a slow spell of the machine falls on both. Needs a display (run under xvfb-run).
// Usage: ipc_bench [part of a case name]
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/app/app_builder.hpp"
#include "core/app/app_manager.hpp"
#include "core/plugin/plugin_builder.hpp"
#include "ipc/args/args.hpp"
#include "core/events/listener_registry.hpp"
#include "ipc/channels/channel.hpp"
#include "ipc/routing/command_table.hpp"
#include "plugins/builtins.hpp"
#include "runtime/webview/webview_dispatcher.hpp"
#include "support/page_driver.hpp"
#include "support/scenario.hpp"

using namespace veloro;
using namespace std::chrono_literals;

namespace {

constexpr size_t kBig = 10 * 1024 * 1024;

// How long the last stream or emit command spent sending, on the native side.
std::atomic<double> g_native_us{0};

void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

runtime::SchemeResponse answer(std::string type, std::vector<uint8_t> body) {
  return runtime::SchemeResponse{
      200, {{"Content-Type", std::move(type)}, {"Access-Control-Allow-Origin", "*"}}, std::move(body)};
}

// The page's own scheme, so that calls to the bare scheme cross origins as
// calls to "ipc" do.
void page_scheme(const AppHandle&, const std::string&, runtime::SchemeRequest, runtime::SchemeResponder responder) {
  std::string html = "<!doctype html><title>bench</title>";
  responder.respond(answer("text/html", std::vector<uint8_t>(html.begin(), html.end())));
}

// The bare custom scheme: /echo answers the body, /size its length, /big 10
// MiB; a preflight is allowed every header.
void bare_scheme(const AppHandle&, const std::string&, runtime::SchemeRequest request,
                 runtime::SchemeResponder responder) {
  if (request.method == "OPTIONS") {
    return responder.respond(runtime::SchemeResponse{
        200, {{"Access-Control-Allow-Origin", "*"}, {"Access-Control-Allow-Headers", "*"}}, {}});
  }
  std::string path = request.uri.substr(std::string("bare://localhost").size());
  if (path == "/size") {
    std::string size = std::to_string(request.body.size());
    return responder.respond(answer("application/json", std::vector<uint8_t>(size.begin(), size.end())));
  }
  if (path == "/big") return responder.respond(answer("application/octet-stream", std::vector<uint8_t>(kBig, 7)));
  responder.respond(answer("application/json", std::move(request.body)));
}

ipc::CommandTable bench_commands() {
  using namespace ipc;
  CommandTable table;
  table.at_once("echo", [](CommandCall& call) {
    if (auto* json = std::get_if<nlohmann::json>(&call.body())) return success(*json);
    return success_bytes(std::get<Bytes>(call.body()));
  });
  table.at_once("size", [](CommandCall& call) {
    if (auto* bytes = std::get_if<Bytes>(&call.body())) return success(bytes->size());
    return success(0);
  });
  table.at_once("big", [](CommandCall&) { return success_bytes(Bytes(kBig, 7)); });
  table.at_once("stream", [](CommandCall& call) {
    auto count = args::required<uint32_t>(call, "count");
    if (!count) return failure(count.error());
    auto channel = args::required<Channel>(call, "channel", [&](const nlohmann::json& value) {
      return Channel::from_argument(call.webview(), value);
    });
    if (!channel) return failure(channel.error());
    auto t0 = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < *count; ++i) (void)channel->send_json(nlohmann::json{{"i", i}});
    g_native_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    return success(nullptr);
  });
  // `count` events "bench-tick" to every listener, from one command.
  table.at_once("emit", [](CommandCall& call) {
    auto count = args::required<uint32_t>(call, "count");
    if (!count) return failure(count.error());
    auto& listeners = call.webview().app_handle().manager().listeners();
    auto t0 = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < *count; ++i) (void)listeners.emit_json("bench-tick", nlohmann::json{{"i", i}});
    g_native_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    return success(nullptr);
  });
  return table;
}

// Two bare script-message handlers, each answering with one evaluated script:
// "MIN:<id>" is the least a reply can be, a call of a page function with the
// id; "BARE:<message>" carries the page's own call message, read as any
// handler of it must (parse, take the callback id and the payload) and
// answered with the same reply script the bridge uses, with no checks,
// access control or routing.
BuiltinParts parts_with_bare_messages() {
  BuiltinParts parts = builtin_parts();
  auto real = parts.bridge.ipc_messages;
  parts.bridge.ipc_messages = [real](const AppHandle& app, const std::string& label) {
    auto handler = real(app, label);
    return [handler, app, label](runtime::SchemeRequest message) {
      std::string text = text_of(message.body);
      if (text.starts_with("MIN:")) {
        if (auto webview = app.manager().get_webview(label)) (void)webview->eval("window.__bare(" + text.substr(4) + ")");
        return;
      }
      if (text.starts_with("BARE:")) {
        auto call = nlohmann::json::parse(text.begin() + 5, text.end(), nullptr, false);
        if (call.is_discarded()) return;
        if (auto webview = app.manager().get_webview(label)) {
          (void)webview->eval("window.__VELORO_INTERNALS__.runCallback(" + call["callback"].dump() + ", " +
                              call["payload"].dump() + ")");
        }
        return;
      }
      handler(std::move(message));
    };
  };
  return parts;
}

const char* kPageHelpers = R"(
window.H = (extra) => Object.assign({'Content-Type': 'application/json', 'Veloro-Callback': '1', 'Veloro-Error': '2',
  'Veloro-Invoke-Key': window.KEY}, extra || {});
window.ipcUrl = (cmd) => 'ipc://localhost/' + encodeURIComponent(cmd);
window.time = async (n, one) => { const t0 = performance.now(); for (let i = 0; i < n; i++) await one(i); return (performance.now() - t0) * 1000 / n; };
window.inFlight = async (n, width, one) => {
  const t0 = performance.now(); let next = 0;
  const lane = async () => { while (next < n) { const i = next++; await one(i); } };
  await Promise.all(Array.from({length: width}, lane));
  return (performance.now() - t0) * 1000 / n;
};
window.veloroCall = (i) => fetch(ipcUrl('plugin:bench|echo'), {method: 'POST', headers: H(), body: '{"i":' + i + '}'}).then(r => r.json());
// The raw road read as a page must read its answer: the outcome header
// decides success or failure, the content type how the body is read.
window.veloroReplyCall = (i) => fetch(ipcUrl('plugin:bench|echo'), {method: 'POST', headers: H(), body: '{"i":' + i + '}'})
  .then((r) => { const h = r.headers, json = (h.get('Content-Type') || '').split(',')[0] === 'application/json';
    const ok = h.get('Veloro-Response') === 'ok'; return (json ? r.json() : r.arrayBuffer()).then((v) => ok ? v : null); });
window.bareCall = (i) => fetch('bare://localhost/echo', {method: 'POST', headers: H(), body: '{"i":' + i + '}'}).then(r => r.json());
window.invokeCall = (i) => window.__VELORO_INTERNALS__.invoke('plugin:bench|echo', {i});
// The same call message, for Veloro or (with the "BARE:" prefix) the bare handler.
window.messageCall = (prefix, i) => new Promise((resolve) => {
  const ok = window.__VELORO_INTERNALS__.transformCallback(resolve, true);
  window.ipc.postMessage(prefix + JSON.stringify({cmd: 'plugin:bench|echo', callback: ok, error: 0, payload: {i},
    options: {customProtocolIpcBlocked: true}, __VELORO_INVOKE_KEY__: KEY}));
});
window.fallbackCall = (i) => messageCall('', i);
window.bareFallbackCall = (i) => messageCall('BARE:', i);
window.median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s[s.length >> 1]; };
// Blocks of each side in turn, so that both meet the same machine, the side
// that goes first changing every block; the medians of the blocks. `block`
// measures one block of calls.
window.alternate = async (n, block, a, b) => {
  const blocks = 20, ta = [], tb = [];
  for (let k = 0; k < blocks; k++) {
    if (k % 2) { tb.push(await block(n / blocks, b)); ta.push(await block(n / blocks, a)); }
    else { ta.push(await block(n / blocks, a)); tb.push(await block(n / blocks, b)); }
  }
  return [median(ta), median(tb)];
};
window.compare = (n, a, b) => alternate(n, time, a, b);
// The same with `width` calls in flight in each block.
window.compareInFlight = (n, width, a, b) => alternate(n, (count, one) => inFlight(count, width, one), a, b);
window.bareWaiting = new Map();
window.bareNext = 1;
window.__bare = (id) => { const r = bareWaiting.get(id); bareWaiting.delete(id); r(id); };
window.minimalMessageCall = () => new Promise((resolve) => {
  const id = bareNext++;
  bareWaiting.set(id, resolve);
  window.ipc.postMessage('MIN:' + id);
});
// What each step of a bridge call costs, 64 calls in flight: page-made
// calls that add the bridge's steps one at a time (the page cannot reach the
// bridge's own functions, so these are copies built from the same
// built-ins), then the bridge's invoke itself. Rounds alternate the
// variants; the median of each, in us per call.
window.invokeSteps = async (n) => {
  const url = ipcUrl('plugin:bench|echo');
  const headers = (callback, error) => { const h = Object.create(null); h['content-type'] = 'application/json';
    h['veloro-callback'] = '' + callback; h['veloro-error'] = '' + error; h['veloro-invoke-key'] = KEY; return h; };
  const send = (body, callback, error) => fetch(url, {method: 'POST', headers: headers(callback, error), body});
  const draw = new Uint32Array(1), registry = new Map();
  const randomId = () => crypto.getRandomValues(draw)[0];
  const register = (settle) => { const id = randomId();
    registry.set(id, (data) => { registry.delete(id); settle(data); }); return id; };
  const pair = (resolve, reject) => { const ok = register((d) => { resolve(d); registry.delete(bad); });
    const bad = register((d) => { reject(d); registry.delete(ok); }); return [ok, bad]; };
  const reply = (id, value) => registry.get(id)(value);
  // The registry step taken apart: ids drawn but not sent, ids sent but kept
  // in no registry, and the pair written straight into a store (no wrapper
  // per callback): a record instead of the Map, ids from a counter.
  const pairIn = (store, nextId) => (resolve, reject) => { const ok = nextId();
    store.set(ok, (d) => { store.delete(ok); resolve(d); store.delete(bad); });
    const bad = nextId(); store.set(bad, (d) => { store.delete(bad); reject(d); store.delete(ok); }); return [ok, bad]; };
  const record = Object.create(null);
  const recordStore = {set: (id, f) => { record[id] = f; }, delete: (id) => { delete record[id]; }, get: (id) => record[id]};
  let counter = 1;
  const recordPair = pairIn(recordStore, randomId);
  const counterPair = pairIn(registry, () => counter++);
  // A call whose ids `pairWith` registers in `store`, answered through it.
  const registered = (pairWith, store) => (i) => new Promise((resolve, reject) => { const [ok, bad] = pairWith(resolve, reject);
    send('{"i":' + i + '}', ok, bad).then((r) => r.json()).then((v) => store.get(ok)(v)); });
  const steps = [
    ['fetch and read the JSON', (i) => send('{"i":' + i + '}', 1, 2).then((r) => r.json())],
    ['+ a promise of its own', (i) => new Promise((resolve) => { send('{"i":' + i + '}', 1, 2).then((r) => r.json()).then(resolve); })],
    ['+ two random ids in the registry', registered(pair, registry)],
    ['+ the payload written by JSON', (i) => new Promise((resolve, reject) => { const [ok, bad] = pair(resolve, reject);
      send(JSON.stringify({i}), ok, bad).then((r) => r.json()).then((v) => reply(ok, v)); })],
    ['+ the reply headers read', (i) => new Promise((resolve, reject) => { const [ok, bad] = pair(resolve, reject);
      send(JSON.stringify({i}), ok, bad).then((r) => { const h = r.headers; h.get('Content-Type');
        const id = h.get('Veloro-Response') === 'ok' ? ok : bad; return r.json().then((v) => reply(id, v)); }); })],
    ['bridge invoke', invokeCall],
    // Each set against "+ a promise of its own".
    ['(two ids drawn, 1 and 2 sent, no registry)', (i) => new Promise((resolve) => { randomId(); randomId();
      send('{"i":' + i + '}', 1, 2).then((r) => r.json()).then(resolve); }), 1],
    ['(two random ids sent, no registry)', (i) => new Promise((resolve) => { const ok = randomId(), bad = randomId();
      send('{"i":' + i + '}', ok, bad).then((r) => r.json()).then(resolve); }), 1],
    ['(two random ids in a record, not a Map)', registered(recordPair, recordStore), 1],
    ['(two counter ids in the Map)', registered(counterPair, registry), 1],
  ];
  const rounds = 16, times = steps.map(() => []);
  for (let k = 0; k < rounds; k++) for (let s = 0; s < steps.length; s++) times[s].push(await inFlight(n / rounds, 64, steps[s][1]));
  // A row builds on the one before it unless it names another.
  return steps.map(([name, , base], s) => [name, median(times[s]), base === undefined ? s - 1 : base]);
};
0)";

// The value an async page expression yields, as JSON; -1 when it failed or
// gave none within two minutes, after saying what the page gave instead.
nlohmann::json outcome(const test::LivePage& page, const std::string& expression) {
  std::string answer = page.run_async("return await " + expression + ";", 120s);
  auto value = nlohmann::json::parse(answer, nullptr, false);
  if (!value.is_discarded()) return value;
  say("   (no figure: %.200s)", answer.c_str());
  return -1;
}

double measure(const test::LivePage& page, const std::string& expression) {
  auto value = outcome(page, expression);
  return value.is_number() ? value.get<double>() : -1;
}

// The web process of this program (the bench shows one page), or 0.
pid_t web_process() {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  pid_t found = 0;
  while (dirent* entry = readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: comm may hold spaces, so read after its ')'.
    size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && line.substr(open + 1, close - open - 1).starts_with("WebKitWebProces")) {
      found = static_cast<pid_t>(std::stol(entry->d_name));
      break;
    }
  }
  closedir(proc);
  return found;
}

// A "<Name>: <n> kB" line of a /proc file, in KiB; -1 when missing.
long proc_kib(pid_t pid, const char* file, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(name) && line[std::strlen(name)] == ':') return std::stol(line.substr(std::strlen(name) + 1));
  }
  return -1;
}

// When given, only the cases whose name holds this text run (for profiling one).
std::string g_only;

bool wanted(const char* name) { return g_only.empty() || std::string(name).find(g_only) != std::string::npos; }

void report(const char* name, double veloro, double bare, const char* unit) {
  say("%-46s veloro %10.1f %s   bare %10.1f %s   ratio %.2f", name, veloro, unit, bare, unit, veloro / bare);
}

// Where a push case's time went: native sending, the wait for the first
// message on the page, and the page's run through all of them.
void breakdown(const test::LivePage& page, double total_ms) {
  double first = measure(page, "window.__first");
  say("   native sends %.1f ms, first message after %.1f ms, page handling %.1f ms", g_native_us.load() / 1000,
      first, total_ms - first);
}

void run_bench(const AppHandle& app) {
  std::optional<Webview> webview;
  test::wait_for_condition([&] { return (webview = app.manager().get_webview("main")).has_value(); }, 10s);
  if (!webview) std::_Exit(3);
  test::LivePage page(app.runtime().webview(webview->window_id(), webview->id()));
  page.wait_until_reads("document.title", "\"bench\"", 20s);
  page.evaluate("window.KEY = " + nlohmann::json(app.manager().invoke_key()).dump() + ";" + kPageHelpers, 60s);
  // The web process's PSS and RSS and this (the UI) process's RSS, in KiB,
  // once they have settled. WebKitGTK 4.1 cannot ask the engine to collect
  // its garbage, but the engine collects and gives memory back once its page
  // is idle: the figures are read when the web process's PSS has not fallen
  // for three seconds (at most a minute). The UI process's allocator gives
  // back what it keeps for reuse first, so that its figure is what it holds.
  const pid_t web = web_process();
  struct Memory {
    long pss, rss, ui_rss;
  };
  auto settled_memory = [&] {
    // Settled: no fall of more than 0.5 % below the level of the last fall
    // for three seconds. PSS is read once a second: read at every poll (it
    // walks the web process's memory map under its lock), the figures after
    // a block swung as far as x1.6.
    using Clock = std::chrono::steady_clock;
    long level = proc_kib(web, "smaps_rollup", "Pss");
    auto last_fall = Clock::now(), last_read = Clock::now();
    test::wait_for_condition(
        [&] {
          if (Clock::now() - last_read < 1s) return false;
          last_read = Clock::now();
          long now = proc_kib(web, "smaps_rollup", "Pss");
          if (now < level - level / 200) {
            level = now;
            last_fall = last_read;
          }
          return last_read - last_fall >= 3s;
        },
        60s);
    measure(page, "new Promise(r => setTimeout(() => r(0), 0))");
    malloc_trim(0);
    return Memory{proc_kib(web, "smaps_rollup", "Pss"), proc_kib(web, "status", "VmRSS"),
                  proc_kib(getpid(), "status", "VmRSS")};
  };
  const auto loaded = settled_memory();

  // Warm both paths up.
  measure(page, "time(300, veloroCall)");
  measure(page, "time(300, bareCall)");
  // "profile:<page call>" runs that call alone, 64 in flight, for a
  // profiler (perf, JSC_logGC) to watch the web process between the two marks.
  if (g_only.rfind("profile:", 0) == 0) {
    const std::string call = g_only.substr(8);
    measure(page, "inFlight(20000, 64, " + call + ")");
    say("profile start: web process %d", int(web_process()));
    for (int block = 0; block < 6; ++block)
      say("%s %.1f us/call", call.c_str(), measure(page, "inFlight(30000, 64, " + call + ")"));
    say("profile end");
    (void)app.request_exit(0);
    return;
  }

  // The page's clock counts whole milliseconds, so a block must last well
  // over 100 ms for its time to be read within 1 %: 20 blocks of 1,200
  // sequential calls (about 250 ms each) and of 4,000 calls 64 in flight
  // (about 140 ms each). With blocks of 300 and 800 calls, a ratio could
  // only move in steps of 2 to 4 %.
  const std::string n = "24000";
  const std::string n4 = "80000";
  auto big_up = [](const std::string& url) {
    return "(async () => { const b = new Uint8Array(" + std::to_string(kBig) +
           "); const t0 = performance.now(); for (let i = 0; i < 5; i++) await fetch(" + url +
           ", {method: 'POST', headers: H({'Content-Type': 'application/octet-stream'}), body: b}).then(r => r.json());"
           " return (performance.now() - t0) / 5; })()";
  };
  auto big_down = [](const std::string& url) {
    return "(async () => { const t0 = performance.now(); for (let i = 0; i < 5; i++) await fetch(" + url +
           ", {method: 'POST', headers: H(), body: '{}'}).then(r => r.arrayBuffer()); return (performance.now() - t0) / 5; })()";
  };
  // A case with no bare expression has one that yields both figures.
  struct Case {
    const char* name;
    const char* unit;
    std::string veloro;
    std::string bare;
  };
  auto paired = [&](const char* veloro, const char* bare) {
    return "compare(" + n + ", " + veloro + ", " + bare + ")";
  };
  auto paired_in_flight = [&](const char* veloro, const char* bare) {
    return "compareInFlight(" + n4 + ", 64, " + veloro + ", " + bare + ")";
  };
  const std::vector<Case> cases = {
      {"main road, small call, sequential (us/call)", "us", paired("veloroCall", "bareCall"), ""},
      {"main road, small call, 64 in flight (us/call)", "us", paired_in_flight("veloroCall", "bareCall"), ""},
      {"bridge invoke, sequential (us/call)", "us", paired("invokeCall", "bareCall"), ""},
      {"bridge invoke vs main road, sequential (us/call)", "us", paired("invokeCall", "veloroCall"), ""},
      {"bridge invoke vs main road, 64 in flight (us/call)", "us", paired_in_flight("invokeCall", "veloroCall"), ""},
      {"bridge invoke vs main road with its answer read, 64 in flight (us/call)", "us",
       paired_in_flight("invokeCall", "veloroReplyCall"), ""},
      {"10 MiB raw page->native (ms)", "ms", big_up("ipcUrl('plugin:bench|size')"), big_up("'bare://localhost/size'")},
      {"10 MiB raw native->page (ms)", "ms", big_down("ipcUrl('plugin:bench|big')"), big_down("'bare://localhost/big'")},
      {"fallback road, sequential (us/call)", "us", paired("fallbackCall", "bareFallbackCall"), ""},
      {"fallback road vs least reply (us/call)", "us", paired("fallbackCall", "minimalMessageCall"), ""},
  };
  const char* steps_case = "bridge invoke step by step, 64 in flight (us/call)";
  const char* channel_case = "10,000 channel messages to one page (ms)";
  const char* event_case = "10,000 events to one page (ms)";
  // The page listens once; every later round reuses the listener.
  outcome(page, "window.__VELORO_INTERNALS__.invoke('plugin:event|listen', {event: 'bench-tick', target: {kind: 'Any'},"
                " handler: window.__VELORO_INTERNALS__.transformCallback(() => window.__tick && window.__tick())})");
  // The baseline both cases are measured against: one evaluated script per
  // message, each calling one page function, as a framework without
  // coalescing sends them.
  auto one_evaluation_each = [&] {
    page.evaluate("window.__bareGot = 0; window.__bareDone = null; window.__bareT0 = performance.now();"
                  " window.__bareCb = () => { if (++window.__bareGot === 10000) window.__bareDone = performance.now() - window.__bareT0; }; 0",
                  60s);
    for (int i = 0; i < 10000; ++i) (void)webview->eval("window.__bareCb({i: " + std::to_string(i) + "})");
    return measure(page,
        "new Promise(r => { const poll = () => window.__bareDone !== null ? r(window.__bareDone) : setTimeout(poll, 5); poll(); })");
  };

  for (int round = 0; round < (g_only.empty() ? 2 : 4); ++round) {
    say("-- round %d", round + 1);
    for (const Case& one : cases) {
      if (!wanted(one.name)) continue;
      if (!one.bare.empty()) {
        report(one.name, measure(page, one.veloro), measure(page, one.bare), one.unit);
        continue;
      }
      auto both = outcome(page, one.veloro);
      if (both.is_array() && both.size() == 2) report(one.name, both[0].get<double>(), both[1].get<double>(), one.unit);
    }
    if (wanted(steps_case)) {
      say("%s", steps_case);
      auto steps = outcome(page, "invokeSteps(" + n4 + ")");
      // Each row with what it adds to the row it builds on.
      auto rows = steps.is_array() ? steps : nlohmann::json::array();
      for (const auto& step : rows) {
        double us = step[1].get<double>();
        int base = step[2].get<int>();
        double added = base >= 0 && base < int(rows.size()) ? us - rows[base][1].get<double>() : 0.0;
        say("   %-44s %8.1f us  (%+.1f)", step[0].get<std::string>().c_str(), us, added);
      }
    }
    if (wanted(channel_case)) {
      double channel = measure(page,
          "new Promise(resolve => { const I = window.__VELORO_INTERNALS__; let got = 0; const t0 = performance.now();"
          " const id = I.transformCallback(() => { if (got === 0) window.__first = performance.now() - t0;"
          " if (++got === 10000) resolve(performance.now() - t0); });"
          " fetch(ipcUrl('plugin:bench|stream'), {method: 'POST', headers: H(), body: JSON.stringify({count: 10000,"
          " channel: '__CHANNEL__:' + id})}); })");
      breakdown(page, channel);
      report(channel_case, channel, one_evaluation_each(), "ms");
    }
    if (wanted(event_case)) {
      double events = measure(page,
          "new Promise(resolve => { let got = 0; const t0 = performance.now();"
          " window.__tick = () => { if (got === 0) window.__first = performance.now() - t0;"
          " if (++got === 10000) resolve(performance.now() - t0); };"
          " fetch(ipcUrl('plugin:bench|emit'), {method: 'POST', headers: H(), body: JSON.stringify({count: 10000})}); })");
      breakdown(page, events);
      report(event_case, events, one_evaluation_each(), "ms");
    }
  }
  if (wanted("web process memory")) {
    // The page's memory after its load against after each of two blocks of
    // 100,000 calls and 10,000 channel messages (besides what the cases
    // above sent), and what 100,000 calls to the bare scheme add after that.
    say("web process after load: PSS %ld KiB, RSS %ld KiB; UI process RSS %ld KiB", loaded.pss, loaded.rss,
        loaded.ui_rss);
    auto previous = loaded;
    auto show = [&](const char* after, Memory now) {
      say("after %s: PSS %ld KiB (x%.3f of load, x%.3f of the line above), RSS %ld KiB (x%.3f, x%.3f);"
          " UI RSS %ld KiB (%+ld KiB on the line above)",
          after, now.pss, double(now.pss) / loaded.pss, double(now.pss) / previous.pss, now.rss,
          double(now.rss) / loaded.rss, double(now.rss) / previous.rss, now.ui_rss, now.ui_rss - previous.ui_rss);
      previous = now;
    };
    for (int block = 1; block <= 2; ++block) {
      measure(page, "inFlight(100000, 64, invokeCall)");
      measure(page,
          "new Promise(resolve => { const I = window.__VELORO_INTERNALS__; let got = 0;"
          " const id = I.transformCallback(() => { if (++got === 10000) resolve(0); });"
          " fetch(ipcUrl('plugin:bench|stream'), {method: 'POST', headers: H(), body: JSON.stringify({count: 10000,"
          " channel: '__CHANNEL__:' + id})}); })");
      show(block == 1 ? "100,000 calls and 10,000 messages" : "100,000 more and 10,000 more", settled_memory());
    }
    measure(page, "inFlight(100000, 64, bareCall)");
    show("100,000 bare calls", settled_memory());
  }
  if (!g_only.empty()) {
    (void)app.request_exit(0);
    return;
  }
  say("-- per-call cost as calls accumulate (us/call, 10 blocks of 1000)");
  std::string blocks;
  for (int block = 0; block < 10; ++block) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ", measure(page, "time(1000, veloroCall)"));
    blocks += text;
  }
  say("%s", blocks.c_str());
  (void)app.request_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_only = argv[1];
  AppBuilder builder = AppBuilder::create(parts_with_bare_messages());
  builder.register_uri_scheme_protocol("bare", bare_scheme);
  builder.register_uri_scheme_protocol("bench", page_scheme);
  builder.plugin(PluginBuilder("bench").invoke_handler(bench_commands().handler()).build());
  config::WindowConfig window;
  window.label = "main";
  window.title = "bench";
  window.url = config::WebviewUrl{config::WebviewUrl::Kind::CustomProtocol, "bench://localhost/page"};
  Context context;
  context.config.product_name = "Bench";
  context.config.version = "1.0.0";
  context.config.identifier = "dev.veloro.bench";
  context.config.windows = {window};
  context.default_window_icon.width = 32;
  context.default_window_icon.height = 32;
  context.default_window_icon.rgba.assign(32 * 32 * 4, 0x80);
  for (const char* command : {"plugin:bench|echo", "plugin:bench|size", "plugin:bench|big", "plugin:bench|stream",
                              "plugin:bench|emit", "plugin:event|listen"}) {
    AclGrantData grant;
    grant.windows = {"*"};
    context.acl.allowed.emplace_back(command, std::vector<AclGrantData>{grant});
  }
  auto app = builder.build(std::move(context));
  if (!app) {
    say("build failed: %s", app.error().message().c_str());
    return 2;
  }
  std::thread driver;
  app->run([&](const AppHandle& handle, const RunEvent& event) {
    if (std::holds_alternative<run_event::Ready>(event) && !driver.joinable()) {
      driver = std::thread([handle] { run_bench(handle); });
      driver.detach();
    }
  });
}
