#pragma once
// The `fetch` command of the channel plugin: hands a parked body to the page
// that it was parked for, once.
#include <string>

#include "ipc/call.hpp"
#include "ipc/channels/channel_data_queue.hpp"

namespace veloro::ipc {

// `channel_id_header` is the request's "Veloro-Channel-Id" value, or null.
// Failures: "missing channel id header" (absent or not a data id) and
// "data not found" (unknown, already fetched, or parked for another webview).
CallReply fetch_channel_data(const ChannelDataIpcQueue& queue, const ChannelOwner& requester,
                             const std::string* channel_id_header);

}  // namespace veloro::ipc
