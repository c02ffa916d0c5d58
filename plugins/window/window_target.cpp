/*
 * Finds the window a command acts on: the one labelled under the given key, or else the calling
 * webview's own window.
 */
#include "core/app/app_manager.hpp"
#include "plugins/window/window_command.hpp"

namespace veloro::plugins::window {

Result<Window> target_window(const CommandCall& call, std::string_view key) {
  auto label = ipc::args::optional<std::string>(call, key);
  if (!label) return std::unexpected(label.error());
  AppManager& manager = call.webview().app_handle().manager();
  // An empty label counts as no label.
  const std::string& wanted = (*label && !(*label)->empty()) ? **label : call.webview().window_label();
  auto window = manager.get_window(wanted);
  if (!window) return std::unexpected(Error::window_not_found());
  return *window;
}

}  // namespace veloro::plugins::window
