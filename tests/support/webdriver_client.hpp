#pragma once
// A small WebDriver client for tests: talks HTTP to a WebKitWebDriver on
// loopback, opens a session whose "browser" is a program of ours, runs
// scripts in its page and closes the session.
#include <libsoup/soup.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace veloro::test {

// A free loopback TCP port (bound, read and closed again).
int free_loopback_port();

class WebDriverClient {
 public:
  explicit WebDriverClient(int port);
  ~WebDriverClient();
  WebDriverClient(const WebDriverClient&) = delete;
  WebDriverClient& operator=(const WebDriverClient&) = delete;

  // Opens a session whose browser is `binary` with `args`; retries while the
  // driver is not listening yet. Returns the HTTP status of the last try.
  unsigned open_session(const std::string& binary, const std::vector<std::string>& args,
                        std::chrono::milliseconds wait = std::chrono::seconds(10));
  const std::string& session() const { return session_; }

  // The value of a synchronous script, or nothing when the call failed.
  std::optional<nlohmann::json> execute(const std::string& script);
  // The value an asynchronous script passes to its callback (the last argument).
  std::optional<nlohmann::json> execute_async(const std::string& script);
  // Repeats `script` until it gives `expected` or `wait` has passed.
  bool execute_until(const std::string& script, const nlohmann::json& expected, std::chrono::milliseconds wait);

  // Deletes the session; the HTTP status, or 0 without an answer.
  unsigned close_session();

 private:
  struct Answer {
    unsigned status = 0;
    nlohmann::json body;
  };
  std::optional<Answer> request(const char* method, const std::string& path,
                                const std::optional<nlohmann::json>& body = std::nullopt);

  std::string base_;
  std::string session_;
  SoupSession* http_;
};

}  // namespace veloro::test
