#pragma once
// The preamble every page test's child shares: run the built application,
// and once it is ready, find the webviews of the windows a test drives and
// wait for their pages, then run the test's driver on a thread of its own and
// end the process. Each way it can fail ends the child with its own status,
// so that the parent's report says which step did not happen:
//   2  the application was not built       3  a window has no webview
//   4  a page never loaded                 0  the driver returned
// Used inside run_scenario children only: the event loop ends the process.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/app/app_builder.hpp"
#include "support/page_driver.hpp"
#include "support/say.hpp"
#include "support/scenario.hpp"

namespace veloro::test {

// The application, or the end of the child with status 2.
inline App built_or_exit(Result<App> app) {
  if (!app) {
    say("build failed: %s", app.error().message().c_str());
    std::_Exit(2);
  }
  return std::move(*app);
}

// Waits until the page's title reads `title`, the sign each test page gives
// that it has loaded with its scripts; ends the child with status 4 otherwise.
inline void wait_for_page_or_exit(const LivePage& page, const std::string& title, const std::string& label) {
  if (!page.wait_until_reads("document.title", js_string(title), std::chrono::seconds(20))) {
    say("page %s never loaded", label.c_str());
    std::_Exit(4);
  }
}

struct PageApp {
  std::vector<std::string> labels = {"main"};  // the windows whose pages the driver gets
  std::string title;                           // what each page's title reads once loaded
  // Sees every run event on the main thread, before the driver starts.
  std::function<void(const AppHandle&, const RunEvent&)> on_event;
};

// Runs `app` and, once it is ready, hands `driver` the webview of each window
// of `setup.labels` (in that order) with its page loaded.
using PagesDriver = std::function<void(const AppHandle&, const std::vector<runtime::WebviewDispatcher>&)>;

[[noreturn]] inline void drive_pages(App app, PageApp setup, PagesDriver driver) {
  std::thread thread;
  app.run([&](const AppHandle& handle, const RunEvent& event) {
    if (setup.on_event) setup.on_event(handle, event);
    if (!std::holds_alternative<run_event::Ready>(event) || thread.joinable()) return;
    thread = std::thread([handle, setup, driver] {
      std::vector<runtime::WebviewDispatcher> webviews;
      for (const auto& label : setup.labels) {
        std::optional<Webview> webview;
        wait_for_condition([&] { return (webview = handle.manager().get_webview(label)).has_value(); },
                           std::chrono::seconds(10));
        if (!webview) {
          say("no webview %s", label.c_str());
          std::_Exit(3);
        }
        webviews.push_back(webview->dispatcher());
        wait_for_page_or_exit(LivePage(webviews.back()), setup.title, label);
      }
      driver(handle, webviews);
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(0);
    });
  });
}

[[noreturn]] inline void drive_pages(Result<App> app, PageApp setup, PagesDriver driver) {
  drive_pages(built_or_exit(std::move(app)), std::move(setup), std::move(driver));
}

}  // namespace veloro::test
