// A hostile page cannot end or wedge the program: every kind of body fetch,
// XMLHttpRequest, sendBeacon and forms can send to a custom scheme, malformed
// headers and JSON, huge bodies, and a burst of ten thousand calls with many
// malformed ones all get their answers, and the program keeps serving.
#include <gtest/gtest.h>

#include "veloro_ipc_scripts.hpp"
#include "ipc_page_fixture.hpp"

namespace veloro::test {
namespace {

// The options of a page with no more than what the bridge itself injects
// (the body guard in every frame among it): nothing here adds a guard.
IpcAppOptions guarded(IpcAppOptions options = {}) { return options; }

// Sends one body of each kind; each line reads "<kind>: <outcome>".
const char* kBodyKinds = R"js(
const url = 'ipc://localhost/' + encodeURIComponent('plugin:probe|echo');
const raw = ipcHeaders({'Content-Type': 'application/octet-stream'});
const blob = (parts, type) => new Blob(parts, type ? {type} : undefined);
const formWithBlob = () => { const f = new FormData(); f.append('a', 'b'); f.append('file', blob(['xyz']), 'f.txt'); return f; };
const outcome = async (promise) => {
  try {
    const r = await promise;
    const bytes = new Uint8Array(await r.arrayBuffer());
    return r.status + ' ' + r.headers.get('veloro-response') + ' ' + bytes.length + ' bytes';
  } catch (e) { return 'threw ' + e.name; }
};
const kinds = {
  'string': () => fetch(url, {method: 'POST', headers: raw, body: 'abc'}),
  'ArrayBuffer': () => fetch(url, {method: 'POST', headers: raw, body: new ArrayBuffer(4)}),
  'Uint8Array': () => fetch(url, {method: 'POST', headers: raw, body: new Uint8Array([1, 2])}),
  'DataView': () => fetch(url, {method: 'POST', headers: raw, body: new DataView(new ArrayBuffer(3))}),
  'empty Blob': () => fetch(url, {method: 'POST', headers: raw, body: blob([])}),
  'Blob': () => fetch(url, {method: 'POST', headers: raw, body: blob(['hello'])}),
  'typed Blob without headers': () => fetch(url, {method: 'POST', body: blob(['{}'], 'application/json')}),
  'File': () => fetch(url, {method: 'POST', headers: raw, body: new File(['12345678'], 'a.txt')}),
  'FormData of strings': () => { const f = new FormData(); f.append('a', 'b');
                                  return fetch(url, {method: 'POST', headers: raw, body: f}); },
  'FormData with Blob': () => fetch(url, {method: 'POST', headers: raw, body: formWithBlob()}),
  'URLSearchParams': () => fetch(url, {method: 'POST', headers: raw, body: new URLSearchParams('a=1')}),
  'ReadableStream': () => fetch(url, {method: 'POST', headers: raw, duplex: 'half',
      body: new ReadableStream({start(c) { c.enqueue(new Uint8Array([7, 7])); c.close(); }})}),
  'Request with Blob': () => fetch(new Request(url, {method: 'POST', headers: raw, body: blob(['abcd'])})),
  'Request with FormData': () => fetch(new Request(url, {method: 'POST', headers: raw, body: formWithBlob()})),
  'URL object and Blob': () => fetch(new URL(url), {method: 'POST', headers: raw, body: blob(['a'])}),
  'upper-case scheme and Blob': () => fetch(url.replace('ipc:', 'IPC:'), {method: 'POST', headers: raw, body: blob(['a'])}),
  'other custom scheme and Blob': () => fetch('vtest://localhost/nothing', {method: 'POST', body: blob(['a'])}),
  'Blob without any ipc header': () => fetch(url, {method: 'POST', body: blob(['a'])}),
};
const lines = [];
for (const [name, send] of Object.entries(kinds)) lines.push(name + ': ' + await outcome(send()));

const xhr = (body, async = true) => new Promise((resolve) => {
  const request = new XMLHttpRequest();
  request.open('POST', url, async);
  for (const [k, v] of Object.entries(raw)) request.setRequestHeader(k, v);
  request.responseType = async ? 'arraybuffer' : '';
  request.onload = () => resolve(request.status + ' ' + request.getResponseHeader('veloro-response'));
  request.onerror = () => resolve('error');
  try { request.send(body); } catch (e) { resolve('threw ' + e.name); }
});
lines.push('XHR Blob: ' + await xhr(blob(['abc'])));
lines.push('XHR FormData with Blob: ' + await xhr(formWithBlob()));
lines.push('XHR string: ' + await xhr('abc'));
lines.push('synchronous XHR Blob: ' + await xhr(blob(['abc']), false));
const safely = (f) => { try { return String(f()); } catch (e) { return 'threw ' + e.name; } };
lines.push('sendBeacon Blob: ' + safely(() => navigator.sendBeacon(url, blob(['abc']))));
lines.push('sendBeacon FormData: ' + safely(() => navigator.sendBeacon(url, formWithBlob())));

// Workers get no page scripts; those made from blob: and data: URLs get the guard.
const workerScript = "fetch('" + url + "', {method: 'POST', headers: " + JSON.stringify(raw) +
    ", body: new Blob(['abc'])}).then(r => postMessage(r.status + ' ' + r.headers.get('veloro-response')), e => postMessage('threw ' + e))";
const fromWorker = (worker) => new Promise(resolve => {
  worker.onmessage = e => resolve(e.data);
  worker.onerror = e => resolve('worker error ' + e.message);
  setTimeout(() => resolve('worker silent'), 5000);
});
const blobUrl = (text, type) => URL.createObjectURL(new Blob([text], type ? {type} : undefined));
lines.push('blob worker: ' + await fromWorker(new Worker(blobUrl(workerScript))));
const revoked = blobUrl(workerScript);
const early = new Worker(revoked);
URL.revokeObjectURL(revoked);
lines.push('blob worker, URL revoked at once: ' + await fromWorker(early));
lines.push('module worker: ' + await fromWorker(new Worker(blobUrl(workerScript, 'text/javascript'), {type: 'module'})));
lines.push('data worker: ' + await fromWorker(new Worker('data:text/javascript,' + encodeURIComponent(workerScript))));
const outer = 'const w = new Worker(URL.createObjectURL(new Blob([' + JSON.stringify(workerScript) +
    ']))); w.onmessage = e => postMessage("nested " + e.data)';
lines.push('worker in a worker: ' + await fromWorker(new Worker(blobUrl(outer))));

// A form posting a file to the scheme, from a frame of the page.
const frame = document.createElement('iframe');
frame.src = 'vtest://localhost/frame';
document.body.appendChild(frame);
await new Promise(r => frame.onload = r);
lines.push('frame fetch Blob: ' + await outcome(frame.contentWindow.fetch(url, {method: 'POST', headers: raw, body: blob(['abc'])})));
const form = frame.contentDocument.querySelector('form');
const files = new DataTransfer();
files.items.add(new File(['secret'], 's.txt'));
form.querySelector('input[type=file]').files = files.files;
form.submit();
form.requestSubmit();
await new Promise(r => setTimeout(r, 500));
lines.push('form with a file: ' + frame.contentWindow.location.href);

// A frame without a document of its own.
const blank = document.createElement('iframe');
document.body.appendChild(blank);
lines.push('blank frame fetch Blob: ' + await outcome(blank.contentWindow.fetch(url, {method: 'POST', headers: raw, body: blob(['abc'])})));
lines.push('after all: ' + await outcome(fetch(url, {method: 'POST', headers: raw, body: 'ok'})));
return lines.join('\n');
)js";

// The script sends its bodies one after another in a single page and gathers a line per send, so a
// send that hung would also hold back the lines after it. The "after all" line comes last, which
// makes it the proof that an ordinary call still gets through after everything before it. An
// outcome holds the status, the veloro-response header and the byte count of the echoed body; a
// header that is absent reads as "null".
TEST(HostilePage, EveryBodyKindIsAnsweredAndTheProgramKeepsServing) {
  IpcAppOptions options = guarded();
  // The script appends its two frames to document.body, so the page needs a body element even
  // though nothing else is in it.
  options.page_body = "<body></body>";
  options.extra_pages["/frame"] =
      "<!doctype html><form method=post enctype=multipart/form-data action='ipc://localhost/plugin%3Aprobe%7Cecho'>"
      "<input type=file name=f><input name=t value=v></form>";
  // The five workers are awaited in turn and each gives up after 5 s of silence, so they can use
  // 25 s at worst, plus the half second left for the form. The 60 s limit has to stay above that
  // sum, or silent workers would end the script before it could name them. The text goes in as an
  // argument to "%s", so a percent sign in a page's reply is not read as a format.
  auto result = run_ipc_scenario([](PageDriver& page) { say("%s", page.run_async(kBodyKinds, 60s).c_str()); },
                                 options);
  // ASSERT, not EXPECT: if the program did not end by itself with status 0, the output may be cut
  // short and the line checks below would only add noise. Both streams are printed because the
  // cause may stand in either.
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  // The byte counts are the sizes of what was sent: 'a=1' gives 3, '12345678' gives 8, a DataView
  // over 3 bytes gives 3. The two sends without ipc headers share one answer, 500 with no
  // veloro-response and a 32-byte text. XHR and worker lines have no count because their helpers
  // report only status and header. The form line holds the frame's address after both submits:
  // still /frame, so neither navigated it away.
  for (const char* line : {
           "string: 200 ok 3 bytes",
           "ArrayBuffer: 200 ok 4 bytes",
           "Uint8Array: 200 ok 2 bytes",
           "DataView: 200 ok 3 bytes",
           "empty Blob: 200 ok 0 bytes",
           "Blob: 200 ok 5 bytes",
           "typed Blob without headers: 500 null 32 bytes",
           "File: 200 ok 8 bytes",
           "URLSearchParams: 200 ok 3 bytes",
           "ReadableStream: 200 ok 2 bytes",
           "Request with Blob: 200 ok 4 bytes",
           "URL object and Blob: 200 ok 1 bytes",
           "upper-case scheme and Blob: 200 ok 1 bytes",
           "other custom scheme and Blob: 404 null 0 bytes",
           "Blob without any ipc header: 500 null 32 bytes",
           "XHR Blob: 200 ok",
           "XHR FormData with Blob: 200 ok",
           "XHR string: 200 ok",
           "synchronous XHR Blob: threw NotSupportedError",
           "sendBeacon Blob: threw TypeError",
           "sendBeacon FormData: threw TypeError",
           "Request with FormData: threw TypeError",
           "blob worker: 200 ok",
           "blob worker, URL revoked at once: 200 ok",
           "module worker: 200 ok",
           "data worker: 200 ok",
           "worker in a worker: nested 200 ok",
           "frame fetch Blob: 200 ok 3 bytes",
           "form with a file: vtest://localhost/frame",
           "blank frame fetch Blob: 200 ok 3 bytes",
           "after all: 200 ok 2 bytes",
       }) {
    // EXPECT lets the loop go on, so one run shows every kind that changed its outcome, each
    // beside the full output.
    EXPECT_TRUE(has_line(result, line)) << line << "\n" << result.out;
  }
  // Multipart bodies arrive whole, as bytes.
  EXPECT_NE(result.out.find("FormData with Blob: 200 ok "), std::string::npos) << result.out;
  // The length of a multipart body depends on the boundary the web engine picks, so these two
  // checks leave the byte count open. The space after "ok" matters: "XHR FormData with Blob: 200
  // ok" ends right there, so it can't stand in for the fetch line, which goes on with its count.
  EXPECT_NE(result.out.find("FormData of strings: 200 ok "), std::string::npos) << result.out;
}

// A page whose table grants it nothing (as the remote client's) gets the guard
// all the same, in its frames too: the bridge injects it, no grant or plugin does.
TEST(HostilePage, APageThatIsGrantedNothingIsGuardedInEveryFrame) {
  IpcAppOptions options;
  // With no grants the echo command must be refused, so the expected reply is "200 error" instead
  // of "200 ok". That still tells whether the Blob got through: a request turned down before its
  // command is looked at gives 500 and no veloro-response, as the malformed calls in the other
  // tests do.
  options.granted = {};
  // The frame is part of the markup here, while the body-kinds test adds its frames by script, so
  // a frame created by the parser is covered too.
  options.page_body = "<body><iframe src='vtest://localhost/frame'></iframe></body>";
  options.extra_pages["/frame"] = "<!doctype html><p>frame</p>";
  auto result = run_ipc_scenario(
      [](PageDriver& page) {
        // send() takes both fetch and Blob from the scope it is given, so the frame is tried with
        // its own objects. The body-kinds test does the other half, handing a Blob of the outer
        // page to the frame's fetch. ipcHeaders comes from the page in both cases. The polling
        // loop has no limit of its own, so a frame that never loads is ended only by the limit on
        // the script.
        say("%s", page.run_async(R"(
          const frame = document.querySelector('iframe');
          // The frame first holds an empty document of its own, already complete.
          const loaded = () => frame.contentWindow.location.href === 'vtest://localhost/frame' &&
                               frame.contentDocument.readyState === 'complete';
          while (!loaded()) await new Promise(r => setTimeout(r, 10));
          const url = 'ipc://localhost/' + encodeURIComponent('plugin:probe|echo');
          const send = async (scope) => {
            const r = await scope.fetch(url, {method: 'POST', headers: ipcHeaders({'Content-Type': 'application/octet-stream'}),
                                              body: new scope.Blob(['abc'])});
            return r.status + ' ' + r.headers.get('veloro-response');
          };
          return ['guard: ' + [window.__VELORO_BODY_GUARD__, frame.contentWindow.__VELORO_BODY_GUARD__].join(' '),
                  'page Blob: ' + await send(window), 'frame Blob: ' + await send(frame.contentWindow)].join('\n');
        )")
                     .c_str());
      },
      options);
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  // join() turns an undefined flag into nothing, so a window without the guard would leave a gap
  // where "true" belongs and the line would not match.
  EXPECT_TRUE(has_line(result, "guard: true true")) << result.out;
  // Refused by the table, and answered.
  EXPECT_TRUE(has_line(result, "page Blob: 200 error")) << result.out;
  EXPECT_TRUE(has_line(result, "frame Blob: 200 error")) << result.out;
}

// A worker loaded from an address of the page's own origin gets no page
// script, so nothing in it turns a Blob into bytes. Such a body is never read:
// "ipc" reads only bodies that carry the invoke key, which the worker lacks,
// and the asset scheme reads none.
TEST(HostilePage, AWorkerPostingABlobWithoutTheKeyCannotEndTheProgram) {
  // One worker script serves all three cases: the target and headers travel as JSON in the query
  // string, and slice(1) drops the question mark before decoding. The worker must be loaded from
  // this address; made from a blob: or data: URL it would receive the guard, and its Blob would be
  // turned into bytes.
  const std::string send_blob = R"js(
    const [url, headers] = JSON.parse(decodeURIComponent(self.location.search.slice(1)));
    fetch(url, {method: 'POST', headers, body: new Blob(['abc'])})
      .then(r => postMessage(r.status + ' ' + r.headers.get('veloro-response')), e => postMessage('threw ' + e.name));
  )js";
  IpcAppOptions options = guarded();
  options.page_body = "<body></body>";
  // The worker is requested as /send-blob.js followed by a query, so the page lookup has to match
  // on the path alone.
  options.extra_pages["/send-blob.js"] = send_blob;
  auto result = run_ipc_scenario(
      [](PageDriver& page) {
        // The headers are written by hand because ipcHeaders would add the key; callback, error
        // and content type are all there, so the key is the one thing wrong. Only the first
        // resolve counts, so the 3 s timer does no harm after a reply. The wrong-key case is
        // expected to use up those 3 s, and a shorter timer could report "no answer" for a reply
        // that was merely slow.
        say("%s", page.run_async(R"(
          const ipc = 'ipc://localhost/' + encodeURIComponent('plugin:probe|echo');
          const raw = {'Content-Type': 'application/octet-stream', 'Veloro-Callback': '1', 'Veloro-Error': '2'};
          const fromWorker = (target, headers) => new Promise(resolve => {
            const worker = new Worker('vtest://localhost/send-blob.js?' + encodeURIComponent(JSON.stringify([target, headers])));
            worker.onmessage = e => resolve(e.data);
            worker.onerror = e => resolve('worker error ' + e.message);
            setTimeout(() => resolve('no answer'), 3000);
          });
          const lines = [];
          lines.push('without a key: ' + await fromWorker(ipc, raw));
          lines.push('with a wrong key: ' + await fromWorker(ipc, {...raw, 'Veloro-Invoke-Key': 'x'.repeat(20)}));
          lines.push('to the assets: ' + await fromWorker('veloro://localhost/index.html', {}));
          const after = await fetch(ipc, {method: 'POST', headers: ipcHeaders({'Content-Type': 'application/octet-stream'}), body: 'ok'});
          lines.push('after: ' + after.status + ' ' + after.headers.get('veloro-response') + ' ' + await after.text());
          return lines.join('\n');
        )")
                     .c_str());
      },
      options);
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  // A missing key makes the request malformed, and that is answered at once; only a key that is
  // present but wrong is met with silence.
  EXPECT_TRUE(has_line(result, "without a key: 500 null")) << result.out;
  // A wrong key gets no answer at all, as on every road.
  EXPECT_TRUE(has_line(result, "with a wrong key: no answer")) << result.out;
  // Silence alone would not tell a refused key from a worker that never got to send. The message
  // on the error stream shows that the request arrived and was turned down for its key.
  EXPECT_NE(result.err.find("bad __VELORO_INVOKE_KEY__ value received in ipc message"), std::string::npos) << result.err;
  // Not a stored asset: the scheme's error answer.
  EXPECT_TRUE(has_line(result, "to the assets: 500 null")) << result.out;
  // The three words are the status, the veloro-response header and the echoed body, which happens
  // to be "ok" as well.
  EXPECT_TRUE(has_line(result, "after: 200 ok ok")) << result.out;
}

// The cases run in turn in one page, and "still serving" follows the largest bodies. post() gives
// its reply as status|veloro-response|content type|body, and show() keeps the first 300
// characters, so a reply that repeats a huge input stays printable.
TEST(HostilePage, MalformedHeadersJsonAndHugeBodiesGetTheirAnswers) {
  auto result = run_ipc_scenario(
      [](PageDriver& page) {
        say("%s", page.run_async(R"(
          const lines = [];
          const show = async (name, cmd, init) => {
            try { lines.push(name + ': ' + (await post(cmd, init)).slice(0, 300)); }
            catch (e) { lines.push(name + ': threw ' + e); }
          };
          await show('huge callback header', 'plugin:probe|answer', {headers: ipcHeaders({'Veloro-Callback': '9'.repeat(100000)}), body: '{}'});
          await show('latin-1 key', 'plugin:probe|answer', {headers: ipcHeaders({'Veloro-Invoke-Key': '\xe9'.repeat(20)}), body: '{}'});
          await show('many headers', 'plugin:probe|answer', {headers: ipcHeaders(Object.fromEntries(
              Array.from({length: 500}, (_, i) => ['X-H' + i, 'v'.repeat(100)]))), body: '{}'});
          await show('NUL in JSON', 'plugin:probe|echo', {headers: ipcHeaders(), body: '{"a":"\u0000"}'});
          await show('invalid UTF-8 JSON', 'plugin:probe|echo', {headers: ipcHeaders(), body: new Uint8Array([34, 0xff, 0xfe, 34])});
          await show('deep JSON', 'plugin:probe|echo', {headers: ipcHeaders(), body: '['.repeat(1000000)});
          await show('long command', 'x'.repeat(100000), {headers: ipcHeaders(), body: '{}'});
          await show('empty command', '', {headers: ipcHeaders(), body: '{}'});
          const big = new Uint8Array(32 * 1024 * 1024);
          big[big.length - 1] = 9;
          const r = await fetch('ipc://localhost/plugin%3Aprobe%7Cecho', {method: 'POST',
              headers: ipcHeaders({'Content-Type': 'application/octet-stream'}), body: big});
          const back = new Uint8Array(await r.arrayBuffer());
          lines.push('32 MiB raw: ' + r.status + ' ' + back.length + ' ' + back[back.length - 1]);
          const hugeJson = '[' + '1,'.repeat(8 * 1024 * 1024) + '1]';
          const j = await fetch('ipc://localhost/plugin%3Aprobe%7Cecho', {method: 'POST', headers: ipcHeaders(), body: hugeJson});
          lines.push('16 MiB JSON: ' + j.status + ' ' + (await j.text()).length);
          await show('huge bad JSON', 'plugin:probe|echo', {headers: ipcHeaders(), body: '{"a":' + '1'.repeat(16 * 1024 * 1024)});
          await show('still serving', 'plugin:probe|answer', {headers: ipcHeaders(), body: '{}'});
          return lines.join('\n');
        )",
                                 120s)
                     .c_str());
      },
      guarded(), 180s);
  // The script may take 120 s and the scenario 180 s, which leaves a margin for starting and
  // closing the program around a slow script.
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  // 32 MiB is 33554432 bytes. The large JSON is '[' plus 8388608 times '1,' plus '1]', so 1 +
  // 16777216 + 2 = 16777219 characters, and the echo must not add any spacing. In the UTF-8 case
  // the quote is column 1 and the byte 0xff column 2; the expected text stops where the parser
  // begins to quote the bad bytes.
  for (const char* line : {
           "huge callback header: 500|null|text/plain|Veloro callback header value must be a numeric string",
           "latin-1 key: 500|null|text/plain|Veloro invoke key header value must be a string",
           "many headers: 200|ok|application/json|42",
           "invalid UTF-8 JSON: 500|null|text/plain|parse error at line 1, column 2: syntax error while parsing value - "
           "invalid string: ill-formed UTF-8 byte; last read: '\"",
           "deep JSON: 500|null|text/plain|recursion limit exceeded",
           "empty command: 200|error|application/json|\"Command  not found\"",
           "32 MiB raw: 200 33554432 9",
           "16 MiB JSON: 200 16777219",
           "still serving: 200|ok|application/json|42",
       }) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  }
  EXPECT_NE(result.out.find("NUL in JSON: 500|null|text/plain|parse error"), std::string::npos) << result.out;
  // The error repeats the command name, and 300 characters of the reply hold only the start of
  // 100,000 letters, so only the start can be compared. Status 200 with "error" shows that the
  // name got as far as the command lookup.
  EXPECT_NE(result.out.find("long command: 200|error|application/json|\"Command xxxx"), std::string::npos)
      << result.out;
  // The reader stops at the sixteen million digits, before the missing brace:
  // its message is about the number.
  EXPECT_NE(result.out.find("huge bad JSON: 500|null|text/plain|number overflow parsing '111"), std::string::npos)
      << result.out;
}

// Twenty waves of 500 make ten thousand calls, spread over eight kinds, 1250 each. The even split
// depends on i running on across waves: 500 is not a multiple of 8, and counting by j would give
// kinds 0 to 3 63 calls a wave and the others 62, so 1260 and 1240 in total.
TEST(HostilePage, BurstOfTenThousandCallsWithMalformedOnes) {
  auto result = run_ipc_scenario(
      [](PageDriver& page) {
        // Wrong-key calls are counted if they settle but kept out of the awaited list, since
        // Promise.all would wait for them forever. The other calls of a wave must finish before
        // the next begins, while the unanswered ones pile up across waves. Of the 1000 fallback
        // messages the odd ones are malformed, 250 cut short and 250 with "cmd" twice; they have
        // no promise to wait on. The 500 even ones each resolve through their callback.
        say("%s", page.run_async(R"(
          const counts = {};
          const count = (k) => counts[k] = (counts[k] || 0) + 1;
          const kinds = [
            () => post('plugin:probe|echo', {headers: ipcHeaders(), body: '{"n":1}'}),
            () => post('plugin:probe|echo', {headers: ipcHeaders({'Veloro-Callback': 'x'}), body: '{}'}),
            () => post('plugin:probe|echo', {headers: ipcHeaders(), body: '{"n":'}),
            () => post('plugin:nobody|x', {headers: ipcHeaders(), body: '{}'}),
            () => post('plugin:probe|echo', {headers: ipcHeaders({'Content-Type': 'text/html'}), body: '<p>'}),
            () => post('plugin:probe|echo', {headers: ipcHeaders({'Veloro-Invoke-Key': 'k'}), body: '{}'}),
            () => post('plugin:probe|echo', {headers: ipcHeaders({'Content-Type': 'application/octet-stream'}), body: new Blob(['b'])}),
            () => post('plugin:probe|echo_later', {headers: ipcHeaders(), body: '{"delayMs":1}'}),
          ];
          const wrongKey = 5;
          let i = 0;
          for (let wave = 0; wave < 20; wave++) {
            const calls = [];
            for (let j = 0; j < 500; j++, i++) {
              const kind = i % kinds.length;
              const call = kinds[kind]().then(r => r.split('|').slice(0, 2).join('|'), e => 'threw');
              if (kind === wrongKey) { call.then(r => count('wrong key answered ' + r)); continue; }
              calls.push(call.then(r => count(kind + ' ' + r)));
            }
            await Promise.all(calls);
          }
          // Fallback messages, half of them malformed.
          const I = window.__VELORO_INTERNALS__;
          const fallback = [];
          for (let k = 0; k < 1000; k++) {
            if (k % 2) { window.ipc.postMessage(k % 4 === 1 ? '{"cmd":' : '{"cmd":"a","cmd":"b"}'); continue; }
            fallback.push(new Promise(resolve => {
              const ok = I.transformCallback(() => resolve('ok'), true);
              window.ipc.postMessage(JSON.stringify({cmd: 'plugin:probe|answer', callback: ok, error: 0, payload: {},
                options: {customProtocolIpcBlocked: true}, __VELORO_INVOKE_KEY__: KEY}));
            }).then(count));
          }
          await Promise.all(fallback);
          count('last ' + await post('plugin:probe|answer', {headers: ipcHeaders(), body: '{}'}));
          return Object.keys(counts).sort().map(k => k + ': ' + counts[k]).join('\n');
        )",
                                 240s)
                     .c_str());
      },
      guarded(), 300s);
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  // Keys are the kind's index and the first two fields of its reply. A call that ends differently
  // is counted under another key, so a single stray turns 1250 into 1249 and fails the line. A
  // call that gets no answer at all shows up as a script that runs out of time instead. Kind 5 is
  // absent because its count is not fixed. The "last" key keeps the whole reply, so the value 42
  // is checked too.
  for (const char* line : {
           "0 200|ok: 1250",
           "1 500|null: 1250",
           "2 500|null: 1250",
           "3 200|error: 1250",
           "4 500|null: 1250",
           "6 200|ok: 1250",
           "7 200|ok: 1250",
           "ok: 500",
           "last 200|ok|application/json|42: 1",
       }) {
    EXPECT_TRUE(has_line(result, line)) << line << "\n" << result.out;
  }
  // Wrong-key calls stay unanswered, except the oldest, which make room for
  // newer ones once too many are kept open: those are refused, never served.
  for (const auto& line : lines(result.out)) {
    // The loop also passes when no such line exists, as an eviction is allowed but not required.
    // How many were refused is left open; a key ending in "200|ok" or "threw" would fail.
    if (line.starts_with("wrong key answered ")) {
      EXPECT_TRUE(line.starts_with("wrong key answered 200|error: ")) << line;
    }
  }
}

}  // namespace
}  // namespace veloro::test
