#include "ipc/bridge.hpp"

#include "core/plugin_builder.hpp"

namespace veloro::ipc {

void manage_bridge_state(const AppHandle&) {}

PluginPtr channel_plugin() { return PluginBuilder("__VELORO_CHANNEL__").build(); }

std::string render_invoke_initialization_script(const std::string&) { return {}; }

WebviewBridge webview_bridge() { return {}; }

}  // namespace veloro::ipc
