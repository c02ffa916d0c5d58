#include "ipc/dispatch.hpp"

#include <cstdio>
#include <optional>

#include "core/app/app_manager.hpp"
#include "ipc/authority/authority.hpp"
#include "ipc/authority/invoke_key_check.hpp"
#include "ipc/routing/router.hpp"
#include "runtime/glib/c_callback_guard.hpp"

namespace veloro::ipc {

namespace {

// The checks and the routing. `resolver` is set once the call has one, so
// that the wall in dispatch_call can reject what it took.
void dispatch_checked(const Webview& webview, CallRequest request, Responder& responder,
                      std::optional<CallResolver>& resolver) {
  const AppHandle& app = webview.app_handle();
  CallOrigin origin = classify_origin(app, request.page_url);

  if (!is_invoke_key(request.invoke_key, app.manager().invoke_key())) {
    // One line, without the expected key; the call and its responder are
    // dropped unanswered, so the page's promise stays pending.
    std::fputs((Error::invoke_key().message() + "\n").c_str(), stderr);
    return;
  }

  auto decision = authorize(app, request.command, webview.window_label(), webview.label(), origin);
  resolver.emplace(webview, request.command, request.callback, request.error, std::move(responder));
  if (auto* refused = std::get_if<AccessRefused>(&decision)) {
    resolver->reject(nlohmann::json(refused->message));
    return;
  }
  route(webview, std::move(request), std::get<AccessGranted>(decision).grants, *resolver);
}

}  // namespace

void dispatch_call(const Webview& webview, CallRequest request, Responder responder) {
  // The wall for command handlers and the checks before them: a throw, at
  // once or while a command takes its call to answer later, is logged as one
  // line and the call is rejected (unless it was answered before the throw);
  // the road that brought the call carries on.
  std::optional<CallResolver> resolver;
  const std::string command = request.command;
  const uint32_t callback = request.callback;
  const uint32_t error = request.error;
  glib::guard(
      "command " + command, [&] { dispatch_checked(webview, std::move(request), responder, resolver); },
      [&](const std::string& what) {
        if (!resolver) resolver.emplace(webview, command, callback, error, std::move(responder));
        resolver->reject_if_unanswered(nlohmann::json("command " + command + " failed: " + what));
      });
}

}  // namespace veloro::ipc
