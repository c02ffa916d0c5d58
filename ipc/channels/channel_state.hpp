#pragma once
// Managed state of the bridge and the channel plugin.
#include "core/app_handle.hpp"

namespace veloro::ipc {

// Puts the scope registry (`Scopes`) and the channel data queue
// (`ChannelDataIpcQueue`) into managed state, in that order.
void manage_bridge_state(const AppHandle& app);

// The "__VELORO_CHANNEL__" plugin with its `fetch` command.
PluginPtr channel_plugin();

}  // namespace veloro::ipc
