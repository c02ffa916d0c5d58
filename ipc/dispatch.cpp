#include "ipc/dispatch.hpp"

#include <cstdio>
#include <string_view>

#include "core/app_manager.hpp"
#include "ipc/authority/authority.hpp"
#include "ipc/routing/router.hpp"

namespace veloro::ipc {

namespace {

// Compares without stopping at the first difference, so that the time taken
// says nothing about how much of a guessed key was right.
bool same_key(std::string_view given, std::string_view expected) {
  if (expected.empty()) return false;
  unsigned char difference = given.size() == expected.size() ? 0 : 1;
  for (size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[i % expected.size()]);
  }
  return difference == 0;
}

}  // namespace

void dispatch_call(const Webview& webview, CallRequest request, Responder responder) {
  const AppHandle& app = webview.app_handle();
  CallOrigin origin = classify_origin(app, request.page_url);

  if (!same_key(request.invoke_key, app.manager().invoke_key())) {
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
