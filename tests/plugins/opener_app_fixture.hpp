#pragma once
// A real application for the opener's page-level tests: the framework's
// built-in plugins plus the opener, a page from the test's own "vtest"
// scheme in the window `main`, a driver thread that runs script in the page,
// and stub programs first on PATH that log how the desktop was asked to open
// something. Used inside run_scenario children only: the event loop ends the
// process.
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/app/app_builder.hpp"
#include "core/app/app_manager.hpp"
#include "core/plugin/plugin_builder.hpp"
#include "plugins/builtins.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "runtime/webview/webview_dispatcher.hpp"
#include "support/page_driver.hpp"
#include "support/page_app.hpp"
#include "support/say.hpp"
#include "support/scenario.hpp"
#include "support/test_context.hpp"

namespace veloro::test {

using namespace std::chrono_literals;


// The page as the driver thread sees it: the support's page driver, and the
// bridge calls the page tests make.
class Page : public LivePage {
 public:
  using LivePage::LivePage;

  // The JSON text of the script's value, or nothing when it gave none in time.
  std::optional<std::string> eval(std::string script, std::chrono::milliseconds timeout = 10s) const {
    return evaluate(std::move(script), timeout);
  }

  // What a page call of `command` with `args` (a JS expression) ends in:
  // "ok <JSON value>" or "error <JSON value>".
  std::string invoke(const std::string& command, const std::string& args) const {
    return run_async("try { const v = await window.__VELORO_INTERNALS__.invoke(" + js_string(command) + ", " + args +
                     "); return 'ok ' + JSON.stringify(v); } catch (e) { return 'error ' + JSON.stringify(e); }");
  }
};

// A scheme handler that answers every request with `html`.
inline UriSchemeProtocol fixed_page(std::string html) {
  return [html = std::move(html)](const AppHandle&, const std::string&, runtime::SchemeRequest,
                                  runtime::SchemeResponder responder) {
    runtime::SchemeResponse response;
    response.status = 200;
    response.headers = {{"Content-Type", "text/html"}};
    response.body.assign(html.begin(), html.end());
    responder.respond(std::move(response));
  };
}

// Whether the page's title became `title` within about twenty seconds.
inline bool wait_for_title(const Page& page, const std::string& title) {
  return page.wait_until_reads("document.title", js_string(title), 20s);
}

struct OpenerApp {
  AclData acl;           // what the page may call
  std::string stub_bin;  // put first on PATH
  std::string page_html;
  bool private_bus = false;  // a session bus of the child's own (GLib's GTestDBus)
};

// The child: builds the application, waits for the page (its title must be
// "opener page"), runs `driver` on a thread of its own and ends the process.
[[noreturn]] inline void run_opener_app(OpenerApp setup, std::function<void(const AppHandle&, Page&)> driver) {
  const char* path = std::getenv("PATH");
  ::setenv("PATH", (setup.stub_bin + ":" + (path ? path : "")).c_str(), 1);
  if (setup.private_bus) {
    // GTestDBus unsets DISPLAY (against bus autolaunching); the window needs it.
    const char* display = std::getenv("DISPLAY");
    std::string saved = display ? display : "";
    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus);  // stays up until the process ends
    if (!saved.empty()) ::setenv("DISPLAY", saved.c_str(), 1);
  }

  AppBuilder builder = app_builder();
  builder.plugin(plugins::opener_plugin());
  builder.register_uri_scheme_protocol("vtest", fixed_page(setup.page_html));
  // Navigations away from the test page are reported and blocked.
  builder.plugin(PluginBuilder("navigation_watch")
                     .on_navigation([](const Webview&, std::string_view url) {
                       if (url.starts_with("vtest:")) return true;
                       say("navigation %.*s", static_cast<int>(url.size()), url.data());
                       return false;
                     })
                     .build());

  auto window = window_config("main");
  window.url = config::WebviewUrl{config::WebviewUrl::Kind::CustomProtocol, "vtest://localhost/"};
  Context context = make_context({window});
  context.acl = std::move(setup.acl);
  drive_pages(builder.build(std::move(context)), {.title = "opener page"},
              [driver = std::move(driver)](const AppHandle& handle, const auto& webviews) {
                Page page(webviews.front());
                driver(handle, page);
              });
}

// Stub programs that append "<name> <arguments>" to one log, one line per run.
class StubPrograms {
 public:
  StubPrograms() {
    char pattern[] = "/tmp/opener-app-XXXXXX";
    root_ = ::mkdtemp(pattern);
    std::filesystem::create_directories(root_ / "bin");
  }
  ~StubPrograms() { std::filesystem::remove_all(root_); }

  void add(const std::string& name) {
    auto program = root_ / "bin" / name;
    std::ofstream(program) << "#!/bin/sh\nprintf '%s %s\\n' '" << name << "' \"$*\" >> '" << log().string() << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms(0755));
  }

  std::string bin() const { return (root_ / "bin").string(); }
  std::filesystem::path log() const { return root_ / "opened.log"; }
  // A folder for the test's own files.
  std::filesystem::path root() const { return root_; }

  // Waits until no stub is running: once the program that launched them has
  // ended, each launch it made has exec'd its stub (the launch waits for the
  // exec), so when none is left running every line is in the log.
  bool wait_until_none_running(std::chrono::milliseconds wait = 10s) const {
    const std::string bin_dir = bin() + "/";
    auto running = [&] {
      for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline");
        std::string command((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (command.find(bin_dir) != std::string::npos) return true;
      }
      return false;
    };
    return wait_for_condition([&] { return !running(); }, wait);
  }

  // The log's lines once there are `count`, or when `wait` has passed.
  std::vector<std::string> opened(size_t count, std::chrono::milliseconds wait = 10s) const {
    std::vector<std::string> result;
    auto read = [&] {
      std::ifstream in(log());
      std::stringstream text;
      text << in.rdbuf();
      result = lines(text.str());
      return result.size() >= count;
    };
    if (!read()) wait_for_condition(read, wait);
    return result;
  }

 private:
  std::filesystem::path root_;
};

// A local grant of `command` for every window, with an optional scope.
inline void grant_locally(AclData& acl, const std::string& command, std::optional<uint64_t> scope_id = std::nullopt) {
  AclGrantData grant;
  grant.windows = {"*"};
  grant.scope_id = scope_id;
  acl.allowed.emplace_back(command, std::vector<AclGrantData>{grant});
}

}  // namespace veloro::test
