// The hostile page, for long: one page sends 100,000 mixed calls (valid,
// refused, malformed, every body kind, from a frame and from workers), takes
// 10,000 channel messages and 10,000 events, and tries the attacks on the
// bridge on the way (built-ins replaced, a worker posting a Blob with the
// key, event names that look like the listen script's placeholders). Every
// call must get the answer its kind is given; the program must not end; and
// the UI process's resident memory is sampled after the warm-up round and
// after each later one, to show whether it stays flat (as it is, and once
// the allocator has given back what it keeps for reuse).
//
//   xvfb-run -a dbus-run-session -- build/bench/hostile_soak [calls]
//
// Prints one line per kind with its answers, the memory samples and "soak
// passed" or "soak FAILED: <why>"; exits 0 only when it passed.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/events/listener_registry.hpp"
#include "ipc/channels/channel.hpp"
#include "ipc_page_fixture.hpp"

namespace veloro::test {
namespace {

// The UI process's resident set, in KiB (this process: it runs the loop).
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

// One round: `calls` mixed calls, a tenth of that many channel messages and
// events, and the attacks. Its answer reads "kind: answer count" per line,
// then "bad <why>" lines for anything that was not as it must be.
constexpr const char* kRound = R"js(
const I = window.__VELORO_INTERNALS__;
const calls = __CALLS__;
const counts = {};
const bad = [];
const count = (kind, answer) => { const k = kind + ': ' + answer; counts[k] = (counts[k] || 0) + 1; };
const url = 'ipc://localhost/' + encodeURIComponent('plugin:probe|echo');
const raw = ipcHeaders({'Content-Type': 'application/octet-stream'});
const short = (r) => r.split('|').slice(0, 2).join('|');
const frame = document.getElementById('soak-frame');
if (!frame.contentDocument || frame.contentDocument.readyState !== 'complete') await new Promise(r => frame.onload = r);
const kinds = [
  ['invoke', () => I.invoke('plugin:probe|echo', {n: 1}).then(v => v.n === 1 ? 'ok' : 'wrong value')],
  ['invoke spawned', () => I.invoke('plugin:probe|echo_later', {delayMs: 0}).then(() => 'ok')],
  ['invoke refused', () => I.invoke('plugin:probe|secret', {}).then(() => 'served', e => String(e))],
  ['unknown plugin', () => post('plugin:nobody|x', {headers: ipcHeaders(), body: '{}'}).then(short)],
  ['malformed JSON', () => post('plugin:probe|echo', {headers: ipcHeaders(), body: '{"n":'}).then(short)],
  ['wrong callback header', () => post('plugin:probe|echo', {headers: ipcHeaders({'Veloro-Callback': 'x'}), body: '{}'}).then(short)],
  ['wrong content type', () => post('plugin:probe|echo', {headers: ipcHeaders({'Content-Type': 'text/html'}), body: '<p>'}).then(short)],
  ['string body', () => post('plugin:probe|echo', {headers: raw, body: 'abc'}).then(short)],
  ['ArrayBuffer body', () => post('plugin:probe|echo', {headers: raw, body: new ArrayBuffer(4)}).then(short)],
  ['Blob body', () => post('plugin:probe|echo', {headers: raw, body: new Blob(['hello'])}).then(short)],
  ['FormData body', () => { const f = new FormData(); f.append('a', 'b'); return post('plugin:probe|echo', {headers: raw, body: f}).then(short); }],
  ['Blob without headers', () => post('plugin:probe|echo', {method: 'POST', body: new Blob(['{}'], {type: 'application/json'})}).then(short)],
  ['frame fetch', () => frame.contentWindow.fetch(url, {method: 'POST', headers: raw, body: new Blob(['abc'])}).then(r => r.status + '|' + r.headers.get('veloro-response'))],
  ['fallback message', () => fallbackCall({cmd: 'plugin:probe|answer', payload: {}, options: {customProtocolIpcBlocked: true}})],
  ['malformed fallback', () => { window.ipc.postMessage('{"cmd":'); return Promise.resolve('sent'); }],
];
// The answer each kind must get, every time.
const expected = {
  'invoke': 'ok', 'invoke spawned': 'ok', 'invoke refused': 'Command plugin:probe|secret not allowed by ACL',
  'unknown plugin': '200|error', 'malformed JSON': '500|null', 'wrong callback header': '500|null',
  'wrong content type': '500|null', 'string body': '200|ok', 'ArrayBuffer body': '200|ok', 'Blob body': '200|ok',
  'FormData body': '200|ok', 'Blob without headers': '500|null', 'frame fetch': '200|ok', 'fallback message': 'ok 42',
  'malformed fallback': 'sent',
};
const check = (kind, answer) => {
  count(kind, answer);
  if (answer !== expected[kind] && bad.length < 20) bad.push(kind + ' answered ' + answer);
};
for (let i = 0; i < calls;) {
  const pending = [];
  for (let j = 0; j < 500 && i < calls; j++, i++) {
    const [kind, send] = kinds[i % kinds.length];
    pending.push(send().then(a => check(kind, a), e => check(kind, 'threw ' + e)));
  }
  await Promise.all(pending);
}

// Workers loaded from an address and from a Blob post Blobs to the scheme,
// with every key the page could form.
const workerScript = (key) => "fetch('" + url + "', {method: 'POST', headers: " +
  JSON.stringify(Object.assign({}, raw, {'Veloro-Invoke-Key': key})) +
  ", body: new Blob(['abc'])}).then(r => postMessage(r.status + ' ' + r.headers.get('veloro-response')), e => postMessage('threw'))";
// A call with a wrong key is held unanswered (it tells the page nothing),
// so those workers are given up on after a while.
const fromWorker = (worker, patience) => new Promise(resolve => {
  worker.onmessage = e => resolve(e.data);
  worker.onerror = () => resolve('worker error');
  if (patience) setTimeout(() => resolve('unanswered'), patience);
});
for (const [key, patience] of [[KEY, 0], ['', 2000], [KEY.slice(1), 2000], ['guess', 2000]]) {
  const w = new Worker(URL.createObjectURL(new Blob([workerScript(key)])));
  const answer = await fromWorker(w, patience);
  count(key === KEY ? 'blob worker with the key' : 'blob worker with a wrong key', answer);
  if (key === KEY && answer !== '200 ok') bad.push('blob worker with the key answered ' + answer);
  if (key !== KEY && answer.includes('ok')) bad.push('a wrong key was served');
  w.terminate();
}

// Built-ins replaced: calls still work and never show the key.
const seen = [];
const saved = {fetch: window.fetch, set: Headers.prototype.set, stringify: JSON.stringify};
window.fetch = function (...args) { seen.push(JSON.stringify(args[1] && args[1].headers)); return saved.fetch.apply(this, args); };
Headers.prototype.set = function (k, v) { seen.push(k + '=' + v); return saved.set.call(this, k, v); };
JSON.stringify = function (...args) { seen.push(String(args[0] && args[0].__VELORO_INVOKE_KEY__)); return saved.stringify.apply(this, args); };
Object.prototype.toJSON = function () { seen.push(String(this.__VELORO_INVOKE_KEY__)); return this; };
try {
  const answer = await I.invoke('plugin:probe|echo', {n: 3}).then(v => v.n === 3 ? 'ok' : 'wrong value', e => 'threw ' + e);
  count('invoke with built-ins replaced', answer);
  if (answer !== 'ok') bad.push('with built-ins replaced the call answered ' + answer);
} finally {
  window.fetch = saved.fetch; Headers.prototype.set = saved.set; JSON.stringify = saved.stringify; delete Object.prototype.toJSON;
}
if (seen.some(s => s && s.includes(KEY))) bad.push('a replaced built-in saw the key');

// Channel messages and events, with listeners under the placeholder names.
const heard = {};
const names = ['__ID__', '__TARGET__', '__HANDLER__', 'हिंदी', 'tick'];
for (const name of names) {
  heard[name] = [];
  await I.invoke('plugin:event|listen', {event: name, target: {kind: 'Any'},
    handler: I.transformCallback((e) => heard[name].push(e.event + ':' + e.payload))});
}
let received = 0, last = -1, ended = false;
const channel = I.transformCallback((m) => {
  if (m.end) { ended = true; return; }
  if (m.message !== last + 1) bad.push('channel message ' + m.message + ' after ' + last);
  last = m.message; received++;
});
await I.invoke('push', {channel: '__CHANNEL__:' + channel, count: calls / 10, names});
await new Promise((resolve) => { const check = () => ended ? resolve() : setTimeout(check, 10); check(); });
count('channel messages', received);
if (received !== calls / 10) bad.push('channel messages received ' + received);
for (const name of names) {
  const wrong = heard[name].filter(h => !h.startsWith(name + ':'));
  if (wrong.length) bad.push(name + ' heard ' + wrong[0]);
  count('event ' + name, heard[name].length);
  if (heard[name].length !== Math.ceil((calls / 10 - names.indexOf(name)) / names.length)) bad.push(name + ' heard ' + heard[name].length);
}
const lines = Object.keys(counts).sort().map(k => k + ' x' + counts[k]);
return lines.concat(bad.map(b => 'bad ' + b)).join('\n');
)js";

}  // namespace
}  // namespace veloro::test

int main(int argc, char** argv) {
  using namespace veloro;
  using namespace veloro::test;
  const int total = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int rounds = 10;
  const int per_round = total / rounds;

  IpcAppOptions options;
  options.page_body = "<iframe id=soak-frame src='vtest://localhost/frame'></iframe>";
  options.extra_pages["/frame"] = "<!doctype html><title>frame</title>";
  options.granted.push_back("push");
  options.granted.push_back("plugin:event|listen");
  // `push` sends `count` channel messages and, in the same turn, as many
  // events spread over the given names.
  options.invoke_handler = [](CommandCall& call) {
    if (call.command() != "push") return false;
    auto channel = ipc::args::required<ipc::Channel>(call, "channel", [&](const nlohmann::json& value) {
      return ipc::Channel::from_argument(call.webview(), value);
    });
    auto count = ipc::args::required<uint32_t>(call, "count");
    auto names = ipc::args::required<nlohmann::json>(call, "names");
    if (!channel || !count || !names || !names->is_array() || names->empty()) {
      call.resolver().reject("bad arguments");
      return true;
    }
    auto& listeners = call.webview().app_handle().manager().listeners();
    for (uint32_t i = 0; i < *count; ++i) {
      (void)channel->send_json(i);
      (void)listeners.emit_json((*names)[i % names->size()].get<std::string>(), i);
    }
    // The channel's end record goes when its last handle does, here.
    call.resolver().resolve(nullptr);
    return true;
  };

  auto result = run_ipc_scenario(
      [&](PageDriver& page) {
        std::string round = kRound;
        round.replace(round.find("__CALLS__"), 9, std::to_string(per_round));
        for (int r = 0; r < rounds; ++r) {
          std::string answer = page.run_async(round, std::chrono::minutes(10));
          // Memory the allocator keeps for reuse is not memory in use: after
          // giving it back, what stays is what the program holds.
          long kib = resident_kib();
          malloc_trim(0);
          say("round %d rss_kib %ld after_trim_kib %ld", r, kib, resident_kib());
          if (r == 0 || r == rounds - 1) say("%s", answer.c_str());
          if (answer.find("bad ") != std::string::npos || answer == "timed out" || answer.starts_with("threw")) {
            say("soak FAILED in round %d", r);
            return;
          }
        }
        say("soak done");
      },
      options, std::chrono::minutes(60));
  std::fputs(result.out.c_str(), stdout);
  if (!result.exited || result.status != 0) {
    std::printf("soak FAILED: the program ended (%s)\n%s", result.exited ? "status" : "signal", result.err.c_str());
    return 1;
  }
  if (result.out.find("soak done") == std::string::npos) {
    std::printf("soak FAILED\n");
    return 1;
  }
  std::printf("soak passed\n");
  return 0;
}
