// Commands that create, list, close and move webviews, and so touch the
// webview registry as well as the runtime.
#include <nlohmann/json.hpp>

#include "core/app/app_manager.hpp"
#include "core/config/window_config.hpp"
#include "core/support/compact_json.hpp"
#include "core/app/lifecycle.hpp"
#include "plugins/webview/webview_command.hpp"
#include "plugins/webview/webview_commands.hpp"

namespace veloro::plugins::webview {

Result<Webview> target_webview(const CommandCall& call) {
  auto label = ipc::args::optional<std::string>(call, "label");
  // `label` is an optional inside a result: this test catches a value that can't be read, the next
  // one a value that is absent. A malformed label is therefore an error and doesn't fall back to
  // the caller.
  if (!label) return std::unexpected(label.error());
  if (!*label || (*label)->empty()) return call.webview();
  auto webview = call.webview().app_handle().manager().get_webview(**label);
  if (!webview) return std::unexpected(Error::webview_not_found());
  return *webview;
}

// The options are read before any task exists, so a malformed record is refused without a window
// being started. The task captures the application handle and the options themselves, not the
// `call` reference, which belongs to the preparation step.
ipc::CommandTable::Prepare create_webview_window() {
  return [](CommandCall& call) -> Result<Task> {
    auto options = ipc::args::required<config::WindowConfig>(call, "options", config::read_window_config);
    if (!options) return std::unexpected(options.error());
    // Built on the main thread; the answer waits for the real outcome.
    return Task([app = call.webview().app_handle(), options = std::move(*options)] {
      auto created = create_window(app, options);
      if (!created) return ipc::failure(created.error());
      return ipc::success(nullptr);
    });
  };
}

// Gives the same error to every call and reads no argument, so the options a page sends make no
// difference.
ipc::CommandTable::AtOnce create_webview() {
  return [](CommandCall&) {
    return ipc::failure(Error(ErrorKind::UnstableFeatureNotSupported,
                              "adding a webview to an existing window is not enabled in this build"));
  };
}

ipc::CommandTable::AtOnce get_all_webviews() {
  return [](CommandCall& call) -> ipc::CallReply {
    // The window's label comes first, as pages expect.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& webview : call.webview().app_handle().manager().webviews()) {
      list.push_back({{"window_label", webview.window_label()}, {"label", webview.label()}});
    }
    return ipc::CallSuccess{ipc::JsonText{compact_json(list)}};
  };
}

ipc::CommandTable::Prepare webview_close() {
  return [](CommandCall& call) -> Result<Task> {
    auto webview = target_webview(call);
    if (!webview) return std::unexpected(webview.error());
    // The webview is looked up during preparation and captured by value, so the task doesn't
    // search for the label again.
    return Task([webview = *webview]() -> ipc::CallReply {
      // Only a request that could be sent takes the webview off the registry.
      auto closed = webview.dispatcher().close();
      if (!closed) return ipc::failure(Error::runtime(closed.error()));
      webview.app_handle().manager().remove_webview(webview.label());
      return ipc::success(nullptr);
    });
  };
}

ipc::CommandTable::Prepare reparent() {
  return [](CommandCall& call) -> Result<Task> {
    auto webview = target_webview(call);
    if (!webview) return std::unexpected(webview.error());
    auto destination_label = ipc::args::required<std::string>(call, "window");
    if (!destination_label) return std::unexpected(destination_label.error());
    AppManager& manager = call.webview().app_handle().manager();
    auto destination = manager.get_window(*destination_label);
    if (!destination) return std::unexpected(Error::window_not_found());
    // Unlike the destination, the webview's present window may be missing from the registry; that
    // alone doesn't stop the move.
    auto current = manager.get_window(webview->window_label());
    // A webview made together with its window belongs to it for good.
    if ((current && current->is_webview_window()) || destination->is_webview_window()) {
      return std::unexpected(Error::cannot_reparent_webview_window());
    }
    return Task([webview = *webview, destination = *destination]() -> ipc::CallReply {
      auto moved = webview.dispatcher().reparent(destination.id());
      if (!moved) return ipc::failure(Error::runtime(moved.error()));
      // Done only once the runtime has accepted the move, so a failed one leaves the webview's
      // window label and id untouched. The check above and get_all_webviews both rely on
      // window_label().
      webview.moved_to(destination.label(), destination.id());
      return ipc::success(nullptr);
    });
  };
}

}  // namespace veloro::plugins::webview
