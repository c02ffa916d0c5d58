#pragma once
// A real application for the tests of the application's hooks: the built-in
// plugins, pages served by a "hooktest" scheme (each page's title is its
// path), and a driver run on a thread of its own once the loop is ready.
// Used inside run_scenario children only: the process ends after the driver.
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/app/app_builder.hpp"
#include "core/app/lifecycle.hpp"
#include "plugins/builtins.hpp"
#include "runtime/webview/webview_dispatcher.hpp"
#include "support/page_driver.hpp"
#include "support/scenario.hpp"
#include "support/test_context.hpp"

namespace veloro::test {

// One line to standard output in a single write, so that lines said by the
// loop's thread and the driver's never mix.
inline void hook_line(const std::string& text) {
  std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// Lines kept in the child in arrival order, from any thread.
class HookLog {
 public:
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> all() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool has(const std::string& line) const {
    auto copy = all();
    return std::find(copy.begin(), copy.end(), line) != copy.end();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Answers "hooktest://localhost/<path>" with a page titled <path>, telling
// `log` (when given) "served <path>" first.
inline UriSchemeProtocol titled_pages(std::shared_ptr<HookLog> log = nullptr) {
  return [log](const AppHandle&, const std::string&, runtime::SchemeRequest request,
               runtime::SchemeResponder responder) {
    std::string path = request.uri.substr(std::min(request.uri.size(), std::string("hooktest://localhost/").size()));
    if (log) log->add("served " + path);
    std::string html = "<!doctype html><title>" + path + "</title><p>" + path;
    responder.respond(runtime::SchemeResponse{200, {{"Content-Type", "text/html"}}, {html.begin(), html.end()}});
  };
}

// A window record showing "hooktest://localhost/<path>".
inline config::WindowConfig hook_window(const std::string& label, const std::string& path) {
  auto window = window_config(label);
  window.url = config::WebviewUrl{config::WebviewUrl::Kind::CustomProtocol, "hooktest://localhost/" + path};
  return window;
}

// The page of webview `label` once its title reads `title` and the bridge is
// there; nothing when that does not happen within 30 s.
inline std::optional<LivePage> hook_page(const AppHandle& app, const std::string& label, const std::string& title) {
  std::optional<LivePage> page;
  bool found = wait_for_condition(
      [&] {
        if (auto webview = app.manager().get_webview(label)) {
          page.emplace(app.runtime().webview(webview->window_id(), webview->id()));
        }
        return page.has_value();
      },
      std::chrono::seconds(30));
  if (!found) return std::nullopt;
  std::string expected = nlohmann::json(title + " bridge").dump();
  if (!page->wait_until_reads("document.title + (window.__VELORO_INTERNALS__ ? ' bridge' : '')", expected,
                              std::chrono::seconds(30))) {
    return std::nullopt;
  }
  return page;
}

// The child: builds the application, and once the loop is ready runs
// `driver` on a thread of its own; the process ends after it.
[[noreturn]] inline void run_hook_app(AppBuilder builder, Context context,
                                      std::function<void(const AppHandle&)> driver) {
  auto app = builder.build(std::move(context));
  if (!app) {
    hook_line("build failed: " + app.error().message());
    std::_Exit(2);
  }
  std::thread thread;
  (void)app->run_return([&](const AppHandle& handle, const RunEvent& event) {
    if (!std::holds_alternative<run_event::Ready>(event) || thread.joinable()) return;
    thread = std::thread([handle, driver] {
      driver(handle);
      std::fflush(stdout);
      std::_Exit(0);
    });
  });
  hook_line("the loop ended before the driver");
  std::_Exit(5);
}

}  // namespace veloro::test
