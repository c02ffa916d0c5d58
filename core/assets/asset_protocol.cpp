// The asset scheme's handler: the main thread only spawns the work; a worker
// of the task runtime builds the response and answers.
#include "core/assets/asset_protocol.hpp"

#include "core/app/app_handle.hpp"
#include "core/app/app_manager.hpp"
#include "core/assets/asset_response.hpp"
#include "runtime/tasks/task_runtime.hpp"

namespace veloro {

namespace {

// What a handler keeps for its webview, shared with the tasks it spawns.
struct AssetHandlerState {
  std::shared_ptr<AppManager> manager;
  std::string origin;
  WebResourceHook hook;
};

runtime::SchemeResponse answer(const AssetHandlerState& state, const runtime::SchemeRequest& request) {
  try {
    auto response = build_asset_response(request, state.manager->context(), state.origin, state.hook);
    if (response) return std::move(*response);
    return asset_error_response(state.origin, response.error().message());
  } catch (const std::exception& error) {
    // A throwing hook (or an allocation failure) still gets the page an answer.
    return asset_error_response(state.origin, error.what());
  }
}

}  // namespace

runtime::SchemeHandler make_asset_scheme_handler(std::shared_ptr<AppManager> manager, std::string origin,
                                                 WebResourceHook hook) {
  auto state = std::make_shared<const AssetHandlerState>(
      AssetHandlerState{std::move(manager), std::move(origin), std::move(hook)});
  return [state](const std::string&, runtime::SchemeRequest request, runtime::SchemeResponder responder) {
    // Should the task never run, the responder's destructor still answers.
    runtime::spawn([state, request = std::move(request), responder = std::move(responder)]() mutable {
      responder.respond(answer(*state, request));
    });
  };
}

runtime::SchemeHandler asset_scheme_handler(const AppHandle& app, std::string window_origin) {
  return make_asset_scheme_handler(app.shared_manager(), std::move(window_origin));
}

}  // namespace veloro
