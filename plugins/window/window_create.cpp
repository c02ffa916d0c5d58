// `create`: a new window, without a webview, from a window record.
#include "core/config/window_config.hpp"
#include "core/app/lifecycle.hpp"
#include "plugins/window/window_command.hpp"
#include "plugins/window/window_commands.hpp"

namespace veloro::plugins::window {

ipc::CommandTable::Prepare create() {
  return [](CommandCall& call) -> Result<Task> {
    auto options = ipc::args::required<config::WindowConfig>(call, "options", config::read_window_config);
    if (!options) return std::unexpected(options.error());
    // Built on the main thread; the answer waits for the real outcome.
    return Task([app = call.webview().app_handle(), options = std::move(*options)] {
      auto created = create_bare_window(app, options);
      if (!created) return ipc::failure(created.error());
      return ipc::success(nullptr);
    });
  };
}

}  // namespace veloro::plugins::window
