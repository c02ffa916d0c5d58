#pragma once
// What the bridge contributes to every application and webview.
#include "core/app/app_builder.hpp"
#include "ipc/channels/channel_plugin.hpp"
#include "ipc/page_scripts.hpp"

namespace veloro::ipc {

// Document-start scripts, the "ipc" scheme and the script-message fallback.
WebviewBridge webview_bridge();

}  // namespace veloro::ipc
