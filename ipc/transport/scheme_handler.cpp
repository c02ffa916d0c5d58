// The main road: POST requests on the "ipc" scheme.
#include <optional>

#include "core/app/app_manager.hpp"
#include "ipc/authority/invoke_key_check.hpp"
#include "ipc/dispatch.hpp"
#include "ipc/reply/main_road_response.hpp"
#include "ipc/transport/scheme_request_parsing.hpp"
#include "ipc/transport/transport.hpp"
#include "ipc/transport/unanswered_requests.hpp"

namespace veloro::ipc {

namespace {

// Answers the scheme request with the call's reply; when the call is dropped
// unanswered, the request is kept open rather than finished with an error.
class MainRoadAnswer {
 public:
  explicit MainRoadAnswer(runtime::SchemeResponder responder) : responder_(std::move(responder)) {}
  MainRoadAnswer(MainRoadAnswer&& other) noexcept : responder_(std::exchange(other.responder_, std::nullopt)) {}
  MainRoadAnswer& operator=(MainRoadAnswer&&) = delete;
  ~MainRoadAnswer() {
    if (responder_) keep_unanswered(std::move(*responder_));
  }

  void operator()(const Webview&, const std::string&, CallReply reply, uint32_t, uint32_t) {
    auto responder = std::exchange(responder_, std::nullopt);
    if (responder) responder->respond(reply_response(std::move(reply)));
  }

 private:
  std::optional<runtime::SchemeResponder> responder_;
};

}  // namespace

runtime::SchemeHandler ipc_scheme_handler(const AppHandle& app) {
  return [app](const std::string& webview_label, runtime::SchemeRequest request, runtime::SchemeResponder responder) {
    // Whatever throws on the way, the request is finished with a 500 and its CORS headers.
    responder.set_unanswered_response([] { return text_response(500, "the call could not be answered"); });
    if (request.method == "OPTIONS") return responder.respond(preflight_response());
    if (request.method != "POST") return responder.respond(text_response(405, "only POST and OPTIONS are allowed"));
    auto webview = app.manager().get_webview(webview_label);
    if (!webview) return responder.respond(text_response(500, "failed to acquire webview reference"));
    auto call = parse_scheme_request(std::move(request));
    if (!call) return responder.respond(text_response(500, std::move(call.error())));
    dispatch_call(*webview, std::move(*call), MainRoadAnswer(std::move(responder)));
  };
}

runtime::BodyGate ipc_body_gate(const AppHandle& app) {
  return [app](const runtime::SchemeRequest& head) {
    const std::string* key = head.header("Veloro-Invoke-Key");
    return key && is_invoke_key(*key, app.manager().invoke_key());
  };
}

}  // namespace veloro::ipc
