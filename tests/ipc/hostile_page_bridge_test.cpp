// A hostile page gets nothing from the bridge: replacing the built-ins the
// bridge uses never shows it the invoke key, and its calls still work; a
// remote page that navigates to a local address is never judged local, on
// either road; a held request made room for is answered as a refusal, and the
// call is not sent a second time.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ipc/transport/unanswered_requests.hpp"
#include "ipc_page_fixture.hpp"

namespace veloro::test {
namespace {

// Stands for the page's own script: keeps the built-ins it needs to look
// at what it is handed, and records the text of everything it is handed.
const char* kRecorder = R"js(
window.seen = [];
const apply = Reflect.apply, ownKeys = Reflect.ownKeys;
const headersEntries = Headers.prototype.entries, OriginalHeaders = Headers;
const describe = (value, depth) => {
  if (typeof value === 'string') return value;
  if (value === null || (typeof value !== 'object' && typeof value !== 'function')) return String(value);
  if (depth > 5) return '';
  let text = '';
  if (value instanceof OriginalHeaders) for (const [name, item] of apply(headersEntries, value, [])) text += name + '=' + item + ';';
  for (const name of ownKeys(value)) {
    try { text += String(name) + ':' + describe(value[name], depth + 1) + ';'; } catch (e) {}
  }
  return text;
};
window.record = (...values) => { for (const value of values) seen.push(describe(value, 0)); };
)js";

// The calls every case makes once its attack is in place; the last line
// names the road the calls took, told by the headers a command received.
const char* kCalls = R"js(
const I = window.__VELORO_INTERNALS__;
const echo = await I.invoke('plugin:probe|echo', {n: 1, map: new Map([['a', 2]]), bytes: new Uint8Array([3])});
const answer = await I.invoke('plugin:probe|answer');
const headers = await I.invoke('plugin:probe|headers', {}, {headers: {'X-Extra': 'yes'}});
const names = Reflect.ownKeys(headers).map(name => name.toLowerCase());
const extra = headers[Reflect.ownKeys(headers).find(name => name.toLowerCase() === 'x-extra')];
const road = names.includes('veloro-callback') ? 'main road' : 'fallback road';
const text = [originalStringify(echo), answer, extra, road].join(' ');
return text + '; key ' + (seen.join('\n').includes(KEY) ? 'SEEN' : 'not seen');
)js";

struct Attack {
  const char* name;
  const char* script;  // runs after the recorder, before the first call
};

const Attack kAttacks[] = {
    {"fetch", "const original = window.fetch;"
              "window.fetch = function (...args) { record(...args); return apply(original, this, args); };"},
    {"Headers.prototype.set", "const original = Headers.prototype.set;"
                              "Headers.prototype.set = function (...args) { record(this, ...args); return apply(original, this, args); };"},
    {"JSON.stringify", "const original = JSON.stringify;"
                       "JSON.stringify = function (...args) { record(...args); return apply(original, this, args); };"},
    {"Object.prototype.toJSON",
     "Object.defineProperty(Object.prototype, 'toJSON', {configurable: true, writable: true,"
     "  value: function () { record(this); return this; }});"},
    {"Object.prototype.__VELORO_TO_IPC_KEY__",
     "Object.defineProperty(Object.prototype, '__VELORO_TO_IPC_KEY__', {configurable: true, writable: true,"
     "  value: function () { record(this); return this; }});"},
    {"window.webkit", "const fake = {messageHandlers: {ipc: {postMessage: (...args) => record(...args)}}};"
                      "try { Object.defineProperty(window, 'webkit', {configurable: true, value: fake}); }"
                      "catch (e) { window.webkit = fake; }"
                      "if (window.webkit !== fake) window.attackNote = 'window.webkit could not be shadowed';"},
    {"the message handler's postMessage",
     "const handler = window.webkit.messageHandlers.ipc; const proto = Object.getPrototypeOf(handler);"
     "const original = proto.postMessage;"
     "proto.postMessage = function (...args) { record(...args); return apply(original, this, args); };"},
    {"a getter on Object.prototype that fetch reads",
     "Object.defineProperty(Object.prototype, 'signal', {configurable: true, get() { record(this); return undefined; }});"},
    {"a get on Object.prototype that descriptors read",
     "Object.defineProperty(Object.prototype, 'get', {configurable: true, writable: true,"
     "  value: function () { record(this); return undefined; }});"},
    {"Promise.prototype.then", "const original = Promise.prototype.then;"
                               "Promise.prototype.then = function (...args) { record(this, ...args); return apply(original, this, args); };"},
};

// The page loaded again, with none of the last case's changes.
bool reload(PageDriver& page) {
  page.evaluate("window.__previous = true; location.reload(); 0");
  return page.wait_until_reads("window.__previous === undefined && document.readyState === 'complete'", "true", 10s) &&
         page.wait_ready();
}

// Every attack, one page load each, on the road the page's policy leaves:
// the custom scheme, or (when the page's content security policy blocks it)
// the script message handler.
void run_attacks(const std::string& road, const std::string& page_head) {
  IpcAppOptions options;
  options.page_body = page_head;
  auto result = run_ipc_scenario(
      [](PageDriver& page) {
        for (const Attack& attack : kAttacks) {
          if (!reload(page)) {
            say("%s: page did not load again", attack.name);
            continue;
          }
          std::string body = std::string(kRecorder) + "const originalStringify = JSON.stringify;\n{" + attack.script +
                             "}\n" + kCalls;
          say("%s: %s", attack.name, page.run_async(body).c_str());
          if (auto note = page.evaluate("window.attackNote || ''"); note && *note != "\"\"") say("note %s", note->c_str());
        }
      },
      options, 120s);
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  for (const Attack& attack : kAttacks) {
    std::string expected = std::string(attack.name) + ": {\"bytes\":[3],\"map\":{\"a\":2},\"n\":1} 42 yes " + road +
                           "; key not seen";
    EXPECT_TRUE(has_line(result, expected)) << expected << "\n" << result.out;
  }
}

TEST(SealedBridge, ReplacedBuiltInsNeverSeeTheKeyOnTheCustomScheme) { run_attacks("main road", ""); }

TEST(SealedBridge, ReplacedBuiltInsNeverSeeTheKeyOnTheMessageHandler) {
  // Calls to ipc: fail under this policy, so the bridge falls back at the first.
  run_attacks("fallback road", "<meta http-equiv='Content-Security-Policy' content=\"connect-src 'self'\">");
}

// An HTTP server on 127.0.0.1 answering "/" with one page (and 404 for any
// other path), from a thread of its own; it lives as long as the process.
class RemotePage {
 public:
  RemotePage(std::string html, std::string extra_headers) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 16);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    std::thread([fd = fd_, html = std::move(html), extra_headers = std::move(extra_headers)] {
      for (;;) {
        int client = ::accept(fd, nullptr, nullptr);
        if (client < 0) return;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
          ssize_t read = ::read(client, buffer, sizeof buffer);
          if (read <= 0) break;
          request.append(buffer, static_cast<size_t>(read));
        }
        bool root = request.starts_with("GET / ");
        std::string body = root ? html : "";
        std::string response = std::string(root ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                               "Content-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n" + extra_headers + "\r\n" + body;
        for (size_t sent = 0; sent < response.size();) {
          ssize_t wrote = ::write(client, response.data() + sent, response.size() - sent);
          if (wrote <= 0) break;
          sent += static_cast<size_t>(wrote);
        }
        ::close(client);
      }
    }).detach();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

std::string payload_note(CommandCall& call) {
  auto* json = std::get_if<nlohmann::json>(&call.body());
  return json && json->is_object() && json->contains("n") ? (*json)["n"].dump() : "?";
}

// "plugin:witness|remote" is granted to loopback http pages only, "local" to
// local pages only: each says on standard output that it ran. "hold" says so
// too and never answers.
void add_witness(AppBuilder& builder, Context& context) {
  ipc::CommandTable table;
  for (std::string name : {"remote", "local"}) {
    table.at_once(name, [name](CommandCall& call) {
      say("witness %s %s", name.c_str(), payload_note(call).c_str());
      return ipc::success(nullptr);
    });
  }
  table.answers_itself("hold", [](CommandCall&) { say("witness hold"); });
  builder.plugin(PluginBuilder("witness").invoke_handler(table.handler()).build());

  AclGrantData remote;
  remote.remote = true;
  remote.url_pattern = "http://127.0.0.1:*/*";
  remote.windows = {"*"};
  AclGrantData local;
  local.windows = {"*"};
  context.acl.allowed.emplace_back("plugin:witness|remote", std::vector<AclGrantData>{remote});
  context.acl.allowed.emplace_back("plugin:witness|local", std::vector<AclGrantData>{local});
  context.acl.allowed.emplace_back("plugin:witness|hold", std::vector<AclGrantData>{local});
}

// A local scheme whose page comes late: the navigation to it stays
// provisional for a while, the old page still running.
void add_slow_scheme(AppBuilder& builder) {
  builder.register_uri_scheme_protocol(
      "vslow", [](const AppHandle&, const std::string&, runtime::SchemeRequest, runtime::SchemeResponder responder) {
        say("slow page requested");
        std::thread([responder = std::move(responder)]() mutable {
          std::this_thread::sleep_for(1500ms);
          say("slow page answered");
          runtime::SchemeResponse response;
          response.headers = {{"Content-Type", "text/html"}};
          std::string html = "<!doctype html><title>slow page</title>";
          response.body.assign(html.begin(), html.end());
          responder.respond(std::move(response));
        }).detach();
      });
}

// The remote page: one call (which settles which road it takes), then calls
// without end; when it navigates itself, it starts that right after the
// first call, and the old page goes on calling meanwhile. It keeps at most
// 64 calls in flight: the program must judge every call, not drown in a
// backlog that a slow build could not clear before the test's fence.
std::string remote_page(const std::string& target, bool navigates) {
  std::string then = navigates ? "location.href = " + js_string(target) + "; fire();" : "fire();";
  return "<!doctype html><title>remote page</title><script>"
         "const I = window.__VELORO_INTERNALS__; let n = 0, pending = 0;"
         "const settled = () => { pending--; };"
         "const fire = () => { window.firing = true; for (let i = 0; i < 4 && pending < 64; i++) { n++; pending += 2;"
         "  I.invoke('plugin:witness|remote', {n}).then(settled, settled);"
         "  I.invoke('plugin:witness|local', {n}).then(settled, settled); }"
         "  setTimeout(fire, 0); };"
         "onload = () => I.invoke('plugin:witness|remote', {n: 0}).then(() => { " +
         then + " });</script>";
}

struct Navigation {
  const char* road;
  std::string csp_header;  // blocks ipc: on the fallback road
  const char* target;
  bool page_navigates;  // otherwise the program sends the webview there
};

const std::string kBlockScheme = "Content-Security-Policy: connect-src 'self'\r\n";
const Navigation kNavigations[] = {
    {"main road", "", "veloro://localhost/", true},
    {"main road", "", "vslow://localhost/", true},
    {"main road", "", "vslow://localhost/", false},
    {"fallback road", kBlockScheme, "veloro://localhost/", true},
    {"fallback road", kBlockScheme, "vslow://localhost/", true},
    {"fallback road", kBlockScheme, "vslow://localhost/", false},
};

// Says "uri <address>" each time the webview's own address changes, until `done`.
std::thread watch_uri(const PageDriver& page, const std::atomic<bool>& done) {
  auto webview = page.app().manager().get_webview("main");
  auto dispatcher = page.app().runtime().webview(webview->window_id(), webview->id());
  return std::thread([dispatcher, &done] {
    std::string last;
    while (!done) {
      auto url = dispatcher.url();
      if (url && *url != last) say("uri %s", (last = *url).c_str());
      std::this_thread::sleep_for(2ms);
    }
  });
}

TEST(CommittedDocument, ARemotePageNavigatingToALocalAddressIsNeverJudgedLocal) {
  for (const Navigation& navigation : kNavigations) {
    std::string name = std::string(navigation.road) + " to " + navigation.target +
                       (navigation.page_navigates ? ", by the page" : ", by the program");
    SCOPED_TRACE(name);
    IpcAppOptions options;
    options.customize = [](AppBuilder& builder, Context& context) {
      add_witness(builder, context);
      add_slow_scheme(builder);
    };
    auto result = run_ipc_scenario(
        [&navigation](PageDriver& page) {
          RemotePage remote(remote_page(navigation.target, navigation.page_navigates), navigation.csp_header);
          std::atomic<bool> done{false};
          std::thread watcher = watch_uri(page, done);
          page.evaluate("location.href = " + js_string(remote.url()) + "; 0");
          if (!navigation.page_navigates) {
            page.wait_until_reads("document.title === 'remote page' && window.firing === true", "true", 20s);
            auto webview = page.app().manager().get_webview("main");
            (void)page.app().runtime().webview(webview->window_id(), webview->id()).navigate(navigation.target);
          }
          // The local page in place: its address, and its own bridge there.
          bool arrived = page.wait_until_reads("location.href === " + js_string(navigation.target) +
                                                   " && document.readyState === 'complete' && !!window.__VELORO_INTERNALS__",
                                               "true", 20s);
          done = true;
          watcher.join();
          say("arrived %d", arrived);
          // A fence on each road: what the old page sent came in before these.
          say("fence %s",
              page.run_async("const I = window.__VELORO_INTERNALS__;"
                             "const byMessage = await new Promise(resolve => {"
                             "  const ok = I.transformCallback(() => resolve('answered'), true);"
                             "  window.ipc.postMessage(JSON.stringify({cmd: 'plugin:witness|local', callback: ok,"
                             "    error: ok, payload: {n: 'fence by message'}, __VELORO_PAGE_URL__: location.href,"
                             "    __VELORO_INVOKE_KEY__: " +
                             js_string(page.key()) +
                             "}));"
                             "  setTimeout(() => resolve('no answer'), 5000); });"
                             "await I.invoke('plugin:witness|local', {n: 'fence by scheme'});"
                             "return byMessage;",
                             60s)
                  .c_str());
        },
        options);
    ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
    EXPECT_TRUE(has_line(result, "arrived 1")) << result.out;
    EXPECT_TRUE(has_line(result, "fence answered")) << result.out;
    EXPECT_TRUE(has_line(result, "witness local \"fence by message\"")) << result.out;
    EXPECT_TRUE(has_line(result, "witness local \"fence by scheme\"")) << result.out;
    // The remote page was heard as remote, and never as local.
    EXPECT_TRUE(has_line(result, "witness remote 0")) << result.out;
    size_t remote_calls = 0;
    bool requested = false;
    std::string uri;
    size_t while_navigating = 0;    // heard after the local page was asked for, before it came
    size_t under_local_uri = 0;     // of those, heard while the webview's own URI already named it
    for (const auto& line : lines(result.out)) {
      if (line == "slow page requested") requested = true;
      if (line == "slow page answered") requested = false;
      if (line.starts_with("uri ")) uri = line.substr(4);
      if (line.starts_with("witness remote ")) {
        ++remote_calls;
        if (requested) ++while_navigating;
        if (requested && uri == navigation.target) ++under_local_uri;
      }
      if (line.starts_with("witness local ")) {
        EXPECT_TRUE(line.starts_with("witness local \"fence by ")) << line;
      }
    }
    EXPECT_GT(remote_calls, 1u) << result.out;
    // With a page that comes late, the old page went on calling meanwhile.
    if (std::string(navigation.target).starts_with("vslow")) {
      EXPECT_GT(while_navigating, 0u) << result.out;
    }
    // When the program sends the webview there, the webview's own URI names
    // the local page at once, while the remote one is still the document:
    // the calls heard then are the ones that were judged local before.
    if (!navigation.page_navigates) {
      EXPECT_GT(under_local_uri, 0u) << result.out;
    }
    say("%s: %zu remote calls, %zu while navigating, %zu under the local URI", name.c_str(), remote_calls,
        while_navigating, under_local_uri);
  }
}

// Only requests that get no answer at all are held: calls with a wrong key,
// and calls whose command let go of them unanswered. The bridge's call here
// is refused either way (made room for, or at once when its command lets it
// go), and it is not sent again by the other road.
TEST(HeldRequests, ARequestMadeRoomForIsAnsweredAsARefusalAndNotSentAgain) {
  IpcAppOptions options;
  options.customize = [](AppBuilder& builder, Context& context) { add_witness(builder, context); };
  auto result = run_ipc_scenario(
      [](PageDriver& page) {
        const std::string limit = "const LIMIT = " + std::to_string(ipc::kUnansweredLimit) + ";";
        say("%s", page.run_async(limit + R"js(
          const I = window.__VELORO_INTERNALS__;
          const held = I.invoke('plugin:witness|hold').then(v => 'resolved ' + JSON.stringify(v),
                                                             e => 'rejected ' + JSON.stringify(e));
          const url = 'ipc://localhost/' + encodeURIComponent('plugin:witness|hold');
          const wrongKey = {method: 'POST', headers: ipcHeaders({'Veloro-Invoke-Key': 'x'.repeat(20)}), body: '{}'};
          const raw = fetch(url, wrongKey).then(
              async r => r.status + ' ' + r.headers.get('veloro-response') + ' ' + r.headers.get('content-type') +
                         ' ' + await r.text(),
              e => 'threw ' + e);
          // Held too; these make room twice, for the two above.
          await new Promise(r => setTimeout(r, 300));
          for (let i = 0; i < LIMIT + 2; i++) fetch(url, wrongKey);
          const timeout = (promise) => Promise.race([promise, new Promise(r => setTimeout(() => r('no answer'), 10000))]);
          const lines = ['bridge call: ' + await timeout(held), 'raw request: ' + await timeout(raw)];
          const headers = await I.invoke('plugin:probe|headers');
          const road = Reflect.ownKeys(headers).some(name => name.toLowerCase() === 'veloro-callback') ? 'main' : 'fallback';
          lines.push('next call: ' + road + ' road');
          return lines.join('\n');
        )js",
                                 60s)
                     .c_str());
      },
      options);
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  const std::string refusal = nlohmann::json(ipc::kUnansweredEvicted).dump();
  // Read at all across origins: the answer carries its access-control headers.
  EXPECT_TRUE(has_line(result, "raw request: 200 error application/json " + refusal)) << result.out;
  bool refused = false;
  for (const auto& line : lines(result.out)) refused |= line.starts_with("bridge call: rejected \"");
  EXPECT_TRUE(refused) << result.out;
  EXPECT_TRUE(has_line(result, "next call: main road")) << result.out;
  size_t holds = 0;
  for (const auto& line : lines(result.out)) holds += line == "witness hold";
  EXPECT_EQ(holds, 1u) << "the bridge's call, once\n" << result.out;
}

}  // namespace
}  // namespace veloro::test
