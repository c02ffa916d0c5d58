#pragma once
// What the bridge contributes to every application and webview.
#include "core/app_builder.hpp"

namespace veloro::ipc {

// Puts the scope registry and the channel data queue into managed state.
void manage_bridge_state(const AppHandle& app);
// The "__VELORO_CHANNEL__" plugin with its `fetch` command.
PluginPtr channel_plugin();
// The invoke initialization script, rendered once per process with its key.
std::string render_invoke_initialization_script(const std::string& invoke_key);
// Document-start scripts, the "ipc" scheme and the script-message fallback.
WebviewBridge webview_bridge();

}  // namespace veloro::ipc
