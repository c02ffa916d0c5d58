/*
 * Fills one WebviewBridge with the page scripts, the handlers for the scheme and for messages, and
 * two script texts that are produced anew on each call.
 */
#include "ipc/bridge.hpp"

#include "ipc/channels/channel_plugin.hpp"
#include "ipc/page_scripts.hpp"
#include "ipc/transport/transport.hpp"
#include "veloro_ipc_scripts.hpp"

namespace veloro::ipc {

WebviewBridge webview_bridge() {
  WebviewBridge bridge;
  bridge.scripts = webview_scripts;
  bridge.ipc_scheme = ipc_scheme_handler;
  bridge.ipc_body_gate = ipc_body_gate;
  bridge.ipc_messages = ipc_message_handler;
  bridge.zoom_hotkeys_script = zoom_hotkeys_script();
  bridge.body_guard_script = std::string(scripts::ipc_body_guard);
  return bridge;
}

}  // namespace veloro::ipc
