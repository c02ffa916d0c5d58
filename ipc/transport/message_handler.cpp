// The fallback road: one JSON text per call through the "ipc" script message
// handler; replies go back as evaluated script.
#include <cstdio>

#include "core/app/app_manager.hpp"
#include "core/config/window_config.hpp"
#include "ipc/dispatch.hpp"
#include "ipc/reply/fallback_responder.hpp"
#include "ipc/reply/replies.hpp"
#include "ipc/transport/fallback_message.hpp"
#include "ipc/transport/sender_document.hpp"
#include "ipc/transport/transport.hpp"

namespace veloro::ipc {

std::function<void(runtime::SchemeRequest)> ipc_message_handler(const AppHandle& app, const std::string& label) {
  return [app, label](runtime::SchemeRequest message) {
    auto webview = app.manager().get_webview(label);
    if (!webview) return;
    // The URL of the document last committed. Without one (nothing committed
    // yet) the call's origin cannot be classified.
    if (!config::absolute_url_scheme(message.uri)) return;
    std::string_view text(reinterpret_cast<const char*>(message.body.data()), message.body.size());
    auto parsed = parse_fallback_message(text, std::move(message.uri));
    if (!parsed) {
      (void)webview->eval("console.error(" + json_text(nlohmann::json(parsed.error())) + ")");
      return;
    }
    // A message from a document that has gone (or that claims another
    // origin) is not judged by the one now shown: it is dropped unanswered,
    // as its callbacks went with its document.
    if (parsed->sender_url) {
      if (!same_origin(*parsed->sender_url, parsed->request.page_url)) {
        std::fputs("refused a call from a document the webview no longer shows\n", stderr);
        return;
      }
      parsed->request.page_url = std::move(*parsed->sender_url);
    }
    dispatch_call(*webview, std::move(parsed->request), fallback_responder(parsed->custom_protocol_blocked));
  };
}

}  // namespace veloro::ipc
