#pragma once
// The channel plugin ("__VELORO_CHANNEL__"): its `fetch` command hands a
// parked body to the page it was parked for, once. Also puts the bridge's
// managed state in place.
#include <string>

#include "core/app/app_handle.hpp"
#include "ipc/call.hpp"
#include "ipc/channels/channel_data_queue.hpp"

namespace veloro::ipc {

// Puts the scope registry (`Scopes`) and the channel data queue
// (`ChannelDataIpcQueue`) into managed state, in that order.
void manage_bridge_state(const AppHandle& app);

// The "__VELORO_CHANNEL__" plugin with its `fetch` command.
PluginPtr channel_plugin();

// The `fetch` command. `channel_id_header` is the request's
// "Veloro-Channel-Id" value, or null. Failures: "missing channel id header"
// (absent or not a data id) and "data not found" (unknown, already fetched,
// or parked for another webview).
CallReply fetch_channel_data(const ChannelDataIpcQueue& queue, const ChannelOwner& requester,
                             const std::string* channel_id_header);

}  // namespace veloro::ipc
