// WebDriver automation end to end: WebKitWebDriver launches this very test
// binary as the "browser" (with --veloro-automation-host it runs the loop
// with one window and webview instead of the tests), a session is opened
// over HTTP, a script runs in the page and the session is deleted.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>

#include "support/scenario.hpp"
#include "support/webdriver_client.hpp"
#include "webview_fixture.hpp"

namespace veloro::test {
namespace {

using namespace runtime;
constexpr const char* kHostFlag = "--veloro-automation-host";

// The automation host: a window whose webview shows a fixed page. Runs
// before the tests' main when the flag is present, and ends the process.
[[noreturn]] void run_automation_host() {
  auto runtime = Runtime::create(std::nullopt, false);
  auto handle = runtime.handle();
  runtime.run([&](RunEvent event) {
    if (!std::holds_alternative<run_event::Ready>(event)) return;
    WebviewAttributes attributes;
    attributes.url = "vtest://localhost/";
    attributes.schemes["vtest"] = page_scheme({{"/", {.body = "<title>automation host</title><p id=p>hello</p>"}}});
    create_webview_window(handle, "host", std::move(attributes));
  });
}

const bool kHost = [] {
  std::ifstream file("/proc/self/cmdline");
  std::string arguments((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (size_t start = 0; start < arguments.size();) {
    size_t end = arguments.find('\0', start);
    if (arguments.substr(start, end - start) == kHostFlag) run_automation_host();
    start = end == std::string::npos ? arguments.size() : end + 1;
  }
  return false;
}();

std::string self_path() {
  char buffer[4096];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

TEST(WebviewWebDriver, SessionRunsAScriptInTheAutomatedWebview) {
  ASSERT_FALSE(kHost);
  int port = free_loopback_port();
  std::string session_id, script_value;
  unsigned session_status = 0, deleted = 0;
  auto driver = run_program(
      "/usr/bin/WebKitWebDriver", {"--port=" + std::to_string(port)}, {"VELORO_WEBVIEW_AUTOMATION=true"}, 90s,
      [&](int pid) {
        WebDriverClient client(port);
        session_status = client.open_session(self_path(), {kHostFlag});
        session_id = client.session();
        if (!session_id.empty()) {
          // The page may still be loading when the session opens.
          const char* script = "return document.title + ' / ' + document.getElementById('p').textContent";
          if (client.execute_until(script, "automation host / hello", 15s)) script_value = "automation host / hello";
          deleted = client.close_session();
        }
        ::kill(pid, SIGTERM);
      });
  EXPECT_EQ(session_status, 200u) << driver.out << driver.err;
  EXPECT_FALSE(session_id.empty()) << driver.out << driver.err;
  EXPECT_EQ(script_value, "automation host / hello") << driver.err;
  EXPECT_EQ(deleted, 200u);
}

}  // namespace
}  // namespace veloro::test
