// WebDriver automation end to end: WebKitWebDriver launches this very test
// binary as the "browser" (with --veloro-automation-host it runs the loop
// with one window and webview instead of the tests), a session is opened
// over HTTP, a script runs in the page and the session is deleted.
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/scenario.hpp"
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

struct HttpAnswer {
  unsigned status = 0;
  nlohmann::json body;
};

// One request to the WebDriver on loopback.
std::optional<HttpAnswer> http(SoupSession* session, const char* method, const std::string& url,
                               const std::optional<nlohmann::json>& body = std::nullopt) {
  SoupMessage* message = soup_message_new(method, url.c_str());
  if (body) {
    std::string text = body->dump();
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    soup_message_set_request_body_from_bytes(message, "application/json", bytes);
    g_bytes_unref(bytes);
  }
  GError* error = nullptr;
  GBytes* answer = soup_session_send_and_read(session, message, nullptr, &error);
  std::optional<HttpAnswer> result;
  if (answer) {
    gsize size = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(answer, &size));
    HttpAnswer parsed{soup_message_get_status(message), nlohmann::json::parse(std::string(data, size), nullptr, false)};
    result = std::move(parsed);
    g_bytes_unref(answer);
  }
  if (error) g_error_free(error);
  g_object_unref(message);
  return result;
}

TEST(WebviewWebDriver, SessionRunsAScriptInTheAutomatedWebview) {
  ASSERT_FALSE(kHost);
  int port = closed_port();
  std::string base = "http://127.0.0.1:" + std::to_string(port);
  std::string session_id, script_value, deleted;
  unsigned session_status = 0;
  auto driver = run_program(
      "/usr/bin/WebKitWebDriver", {"--port=" + std::to_string(port)}, {"VELORO_WEBVIEW_AUTOMATION=true"}, 90s,
      [&](int pid) {
        SoupSession* session = soup_session_new_with_options("timeout", 60, nullptr);
        nlohmann::json capabilities = {
            {"capabilities",
             {{"alwaysMatch",
               {{"webkitgtk:browserOptions", {{"binary", self_path()}, {"args", nlohmann::json::array({kHostFlag})}}}}}}}};
        std::optional<HttpAnswer> created;
        // The driver needs a moment to listen.
        wait_until([&] { return (created = http(session, "POST", base + "/session", capabilities)).has_value(); }, 10s);
        if (created) {
          session_status = created->status;
          if (created->body.is_object() && created->body.contains("value")) {
            session_id = created->body["value"].value("sessionId", "");
          }
        }
        if (!session_id.empty()) {
          // The page may still be loading when the session opens.
          wait_until([&] {
            auto ran = http(session, "POST", base + "/session/" + session_id + "/execute/sync",
                            nlohmann::json{{"script", "return document.title + ' / ' + document.getElementById('p').textContent"},
                                           {"args", nlohmann::json::array()}});
            if (ran && ran->body.is_object() && ran->body["value"].is_string()) script_value = ran->body["value"];
            return script_value == "automation host / hello";
          }, 15s);
          auto removed = http(session, "DELETE", base + "/session/" + session_id);
          deleted = removed ? std::to_string(removed->status) : "no answer";
        }
        g_object_unref(session);
        ::kill(pid, SIGTERM);
      });
  EXPECT_EQ(session_status, 200u) << driver.out << driver.err;
  EXPECT_FALSE(session_id.empty()) << driver.out << driver.err;
  EXPECT_EQ(script_value, "automation host / hello") << driver.err;
  EXPECT_EQ(deleted, "200");
}

}  // namespace
}  // namespace veloro::test
