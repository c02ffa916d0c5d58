#include "ipc/dispatch.hpp"

#include <cstdio>

#include "core/app_manager.hpp"
#include "ipc/authority/authority.hpp"
#include "ipc/authority/invoke_key_check.hpp"
#include "ipc/routing/router.hpp"

namespace veloro::ipc {

void dispatch_call(const Webview& webview, CallRequest request, Responder responder) {
  const AppHandle& app = webview.app_handle();
  CallOrigin origin = classify_origin(app, request.page_url);

  if (!is_invoke_key(request.invoke_key, app.manager().invoke_key())) {
    // One line, without the expected key; the call and its responder are
    // dropped unanswered, so the page's promise stays pending.
    std::fputs((Error::invoke_key().message() + "\n").c_str(), stderr);
    return;
  }

  auto decision = authorize(app, request.command, webview.window_label(), webview.label(), origin);
  CallResolver resolver(webview, request.command, request.callback, request.error, std::move(responder));
  if (auto* refused = std::get_if<AccessRefused>(&decision)) {
    resolver.reject(nlohmann::json(refused->message));
    return;
  }
  route(webview, std::move(request), std::get<AccessGranted>(decision).grants, std::move(resolver));
}

}  // namespace veloro::ipc
