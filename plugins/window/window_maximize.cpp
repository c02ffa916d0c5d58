// Maximisation toggles: each step is its own request to the main thread, so
// the state may change between them; a failed query ends the command.
#include "plugins/window/window_command.hpp"
#include "plugins/window/window_commands.hpp"

namespace veloro::plugins::window {

namespace {

runtime::RuntimeResult<void> toggle(const Dispatcher& window) {
  auto maximized = window.is_maximized();
  if (!maximized) return std::unexpected(maximized.error());
  return *maximized ? window.unmaximize() : window.maximize();
}

// The drag region's double click: a window the user cannot resize stays as
// it is, and one that cannot be maximized is only ever restored.
runtime::RuntimeResult<void> toggle_for_drag_region(const Dispatcher& window) {
  auto resizable = window.is_resizable();
  if (!resizable) return std::unexpected(resizable.error());
  if (!*resizable) return {};
  auto maximized = window.is_maximized();
  if (!maximized) return std::unexpected(maximized.error());
  if (*maximized) return window.unmaximize();
  auto maximizable = window.is_maximizable();
  if (!maximizable) return std::unexpected(maximizable.error());
  if (!*maximizable) return {};
  return window.maximize();
}

}  // namespace

ipc::CommandTable::Prepare toggle_maximize() { return on_window(toggle); }
ipc::CommandTable::Prepare internal_toggle_maximize() { return on_window(toggle_for_drag_region); }

}  // namespace veloro::plugins::window
