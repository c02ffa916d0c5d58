#pragma once
// A real application for bridge scenarios: the built-in framework, a page
// served from the "vtest" scheme in the window `main`, a `probe` plugin whose
// commands the test context grants to local pages, and a driver thread that
// runs script in the page and waits for its results. Used inside
// run_scenario children only: the event loop ends the process.
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <cstdarg>
#include <cstdio>

#include "core/app/app_builder.hpp"
#include "core/app/app_manager.hpp"
#include "core/plugin/plugin_builder.hpp"
#include "ipc/args/args.hpp"
#include "ipc/routing/command_table.hpp"
#include "plugins/builtins.hpp"
#include "runtime/webview/webview_dispatcher.hpp"
#include "support/page_app.hpp"
#include "support/page_driver.hpp"
#include "support/say.hpp"
#include "support/scenario.hpp"
#include "support/test_context.hpp"
#include "veloro_ipc_scripts.hpp"

namespace veloro::test {

using namespace std::chrono_literals;


// The probe plugin: commands that show what a call carried and answer in
// every way a command can.
inline ipc::CommandTable probe_commands() {
  using namespace ipc;
  CommandTable table;
  // The body as it came: JSON answered as JSON, raw answered as raw.
  table.at_once("echo", [](CommandCall& call) {
    if (auto* json = std::get_if<nlohmann::json>(&call.body())) return success(*json);
    return success_bytes(std::get<Bytes>(call.body()));
  });
  // The same from a worker, after `delayMs` (for calls that overtake each other).
  table.spawned("echo_later", [](CommandCall& call) -> Result<CommandTable::Task> {
    auto delay = args::optional<uint32_t>(call, "delayMs");
    if (!delay) return std::unexpected(delay.error());
    return CommandTable::Task([body = call.body(), delay = delay->value_or(0)] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      return success(std::get<nlohmann::json>(body));
    });
  });
  // The request headers the command sees.
  table.at_once("headers", [](CommandCall& call) {
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : call.headers()) headers[name] = value;
    return success(headers);
  });
  // A failure with a value that is not a string.
  table.at_once("fail", [](CommandCall&) { return failure(nlohmann::json{{"code", 7}}); });
  // An object whose JSON text is `size` bytes long: {"p":"xxx..."}.
  table.at_once("sized_json", [](CommandCall& call) {
    auto size = args::required<uint32_t>(call, "size");
    if (!size) return failure(size.error());
    return success(nlohmann::json{{"p", std::string(*size - 8, 'x')}});
  });
  // `size` raw bytes counting up from 0.
  table.at_once("sized_raw", [](CommandCall& call) {
    auto size = args::required<uint32_t>(call, "size");
    if (!size) return failure(size.error());
    Bytes bytes(*size);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    return success_bytes(std::move(bytes));
  });
  // A plain number reply.
  table.at_once("answer", [](CommandCall&) { return success(42); });
  // Never answers: it keeps its calls for good (a call whose last resolver
  // went away would be rejected).
  table.answers_itself("silent", [](CommandCall& call) {
    static std::mutex mutex;
    static auto* kept = new std::vector<CallResolver>();
    std::lock_guard lock(mutex);
    kept->push_back(call.resolver());
  });
  return table;
}

inline AclData grant_local(const std::vector<std::string>& commands) {
  AclData acl;
  for (const auto& command : commands) {
    AclGrantData grant;
    grant.windows = {"*"};
    acl.allowed.emplace_back(command, std::vector<AclGrantData>{grant});
  }
  return acl;
}

inline std::vector<std::string> probe_command_strings() {
  std::vector<std::string> commands;
  for (const char* name : {"echo", "echo_later", "headers", "fail", "sized_json", "sized_raw", "answer", "silent",
                           "missing"}) {
    commands.push_back(std::string("plugin:probe|") + name);
  }
  return commands;
}

// The page of `main` as its driver thread sees it: the page driver, the
// application, and the page helpers the scenarios call.
class PageDriver : public LivePage {
 public:
  PageDriver(AppHandle app, runtime::WebviewDispatcher webview) : LivePage(std::move(webview)), app_(std::move(app)) {}

  const AppHandle& app() const { return app_; }
  const std::string& key() const { return app_.manager().invoke_key(); }

  // Waits until the page has loaded and the page helpers are in.
  bool wait_ready() const {
    if (!wait_until_reads("document.title", "\"ipc page\"", 20s)) return false;
    evaluate(helpers());
    return true;
  }

  void exit() const { (void)app_.request_exit(0); }

 private:
  // post(cmd, {headers, body}) -> "status|veloro-response|content-type|body text or bytes".
  std::string helpers() const {
    return "window.KEY = " + js_string(key()) + R"(;
window.ipcHeaders = (extra) => Object.assign({'Content-Type': 'application/json', 'Veloro-Callback': '1',
  'Veloro-Error': '2', 'Veloro-Invoke-Key': window.KEY}, extra || {});
window.post = async (cmd, init) => {
  const r = await fetch('ipc://localhost/' + encodeURIComponent(cmd), Object.assign({method: 'POST'}, init));
  const type = r.headers.get('content-type');
  let body;
  if (type === 'application/octet-stream') body = Array.from(new Uint8Array(await r.arrayBuffer())).join(',');
  else body = await r.text();
  return r.status + '|' + r.headers.get('veloro-response') + '|' + type + '|' + body;
};
window.fallbackCall = (message) => new Promise((resolve) => {
  const ids = {};
  ids.ok = window.__VELORO_INTERNALS__.transformCallback((v) => resolve('ok ' + JSON.stringify(v)), true);
  ids.err = window.__VELORO_INTERNALS__.transformCallback((v) => resolve('error ' + JSON.stringify(v)), true);
  const full = Object.assign({callback: ids.ok, error: ids.err, __VELORO_INVOKE_KEY__: window.KEY}, message);
  window.ipc.postMessage(JSON.stringify(full));
  setTimeout(() => resolve('no answer'), message.waitMs || 3000);
});
window.consoleErrors = [];
const originalError = console.error;
console.error = (...args) => { window.consoleErrors.push(args.map(String).join(' ')); originalError(...args); };
0)";
  }

  AppHandle app_;
};

struct IpcAppOptions {
  std::vector<std::string> granted = probe_command_strings();
  InvokeHandler invoke_handler;
  // Extra HTML after the title.
  std::string page_body;
  std::map<std::string, std::string> extra_pages;  // path -> HTML (JavaScript for a path ending in ".js")
  // Last changes to the builder and the context (plugins, schemes, grants) before the build.
  std::function<void(AppBuilder&, Context&)> customize;
};

// Builds and runs the application; `driver` runs on its own thread once the
// loop is ready, and the process ends when the driver returns.
[[noreturn]] inline void run_ipc_app(std::function<void(PageDriver&)> driver, IpcAppOptions options = {}) {
  AppBuilder builder = app_builder();
  auto pages = options.extra_pages;
  pages["/"] = "<!doctype html><title>ipc page</title>" + options.page_body;
  builder.register_uri_scheme_protocol(
      "vtest", [pages](const AppHandle&, const std::string&, runtime::SchemeRequest request,
                       runtime::SchemeResponder responder) {
        std::string path = request.uri.substr(std::string("vtest://localhost").size());
        path = path.substr(0, path.find('?'));
        auto found = pages.find(path);
        runtime::SchemeResponse response;
        response.status = found == pages.end() ? 404 : 200;
        response.headers = {{"Content-Type", path.ends_with(".js") ? "text/javascript" : "text/html"}};
        if (found != pages.end()) response.body.assign(found->second.begin(), found->second.end());
        responder.respond(std::move(response));
      });
  builder.plugin(PluginBuilder("probe").invoke_handler(probe_commands().handler()).build());
  if (options.invoke_handler) builder.invoke_handler(options.invoke_handler);
  auto window = window_config("main");
  window.url = config::WebviewUrl{config::WebviewUrl::Kind::CustomProtocol, "vtest://localhost/"};
  Context context = make_context({window});
  context.acl = grant_local(options.granted);
  if (options.customize) options.customize(builder, context);
  drive_pages(builder.build(std::move(context)), {.title = "ipc page"},
              [driver = std::move(driver)](const AppHandle& handle, const auto& webviews) {
                PageDriver page(handle, webviews.front());
                page.wait_ready();  // puts the page helpers in
                driver(page);
              });
}

// Runs `driver` against the application in a child process.
inline ScenarioResult run_ipc_scenario(std::function<void(PageDriver&)> driver, IpcAppOptions options = {},
                                       std::chrono::milliseconds timeout = 90s) {
  return run_scenario([&] { run_ipc_app(driver, options); }, timeout);
}

inline bool has_line(const ScenarioResult& result, const std::string& line) {
  for (const auto& each : lines(result.out)) {
    if (each == line) return true;
  }
  return false;
}

}  // namespace veloro::test
