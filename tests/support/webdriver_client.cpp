/*
 * Drives a WebDriver server over blocking HTTP on loopback. The calls all go through request(),
 * which gives nothing when no HTTP answer came and otherwise the status with the parsed body.
 * open_session() stores the session id that the later calls put into their paths, so it has to
 * succeed before a script can run; close_session() forgets it again.
 */
#include "support/webdriver_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/scenario.hpp"

namespace veloro::test {

int free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // sin_port stays 0, which makes bind() pick a free port; getsockname() then tells which one it
  // was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

WebDriverClient::WebDriverClient(int port)
    : base_("http://127.0.0.1:" + std::to_string(port)),
      http_(soup_session_new_with_options("timeout", 60, nullptr)) {}

WebDriverClient::~WebDriverClient() { g_object_unref(http_); }

// An HTTP error status still counts as an answer; only a failed exchange gives nothing. The parser
// runs with exceptions off, so a body that is not JSON becomes a discarded value, which the
// callers' is_object() checks turn away.
std::optional<WebDriverClient::Answer> WebDriverClient::request(const char* method, const std::string& path,
                                                                const std::optional<nlohmann::json>& body) {
  SoupMessage* message = soup_message_new(method, (base_ + path).c_str());
  if (body) {
    std::string text = body->dump();
    // g_bytes_new copies the text and the message takes its own reference, so both `text` and
    // `bytes` may go before the request is sent.
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    soup_message_set_request_body_from_bytes(message, "application/json", bytes);
    g_bytes_unref(bytes);
  }
  GError* error = nullptr;
  GBytes* answer = soup_session_send_and_read(http_, message, nullptr, &error);
  std::optional<Answer> result;
  if (answer) {
    gsize size = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(answer, &size));
    result = Answer{soup_message_get_status(message), nlohmann::json::parse(std::string(data, size), nullptr, false)};
    g_bytes_unref(answer);
  }
  if (error) g_error_free(error);
  g_object_unref(message);
  return result;
}

unsigned WebDriverClient::open_session(const std::string& binary, const std::vector<std::string>& args,
                                       std::chrono::milliseconds wait) {
  nlohmann::json capabilities = {
      {"capabilities", {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", args}}}}}}}};
  std::optional<Answer> created;
  // Until the driver listens, the request finds nobody to answer.
  wait_for_condition([&] { return (created = request("POST", "/session", capabilities)).has_value(); }, wait);
  // Any HTTP status ends the retries, even an error; 0 means that no answer came within `wait`.
  if (!created) return 0;
  // Indexing a missing "value" yields null, so a refused session leaves session_ as it was.
  if (created->body.is_object() && created->body["value"].is_object()) {
    session_ = created->body["value"].value("sessionId", "");
  }
  return created->status;
}

std::optional<nlohmann::json> WebDriverClient::execute(const std::string& script) {
  auto ran = request("POST", "/session/" + session_ + "/execute/sync",
                     nlohmann::json{{"script", script}, {"args", nlohmann::json::array()}});
  // A script that returns null gives a JSON null, which is distinct from the empty optional of a
  // failed call.
  if (!ran || ran->status != 200 || !ran->body.is_object()) return std::nullopt;
  return ran->body["value"];
}

std::optional<nlohmann::json> WebDriverClient::execute_async(const std::string& script) {
  auto ran = request("POST", "/session/" + session_ + "/execute/async",
                     nlohmann::json{{"script", script}, {"args", nlohmann::json::array()}});
  if (!ran || ran->status != 200 || !ran->body.is_object()) return std::nullopt;
  return ran->body["value"];
}

bool WebDriverClient::execute_until(const std::string& script, const nlohmann::json& expected,
                                    std::chrono::milliseconds wait) {
  // An empty optional never equals a value, so a failed call counts as "not yet" and is repeated.
  return wait_for_condition([&] { return execute(script) == expected; }, wait);
}

unsigned WebDriverClient::close_session() {
  if (session_.empty()) return 0;
  auto removed = request("DELETE", "/session/" + session_);
  // Forgotten whatever the answer was, so a second call returns 0 without sending anything.
  session_.clear();
  return removed ? removed->status : 0;
}

}  // namespace veloro::test
