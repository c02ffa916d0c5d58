#pragma once
// Delivery of replies to calls that came by the script-message road: a
// callback script evaluated in the calling webview, or, for object, array and
// raw replies, the reply channel (which keeps large payloads out of scripts).
#include <string_view>

#include "ipc/call.hpp"

namespace veloro::ipc {

inline constexpr std::string_view kChannelFetchCommand = "plugin:__VELORO_CHANNEL__|fetch";

// A responder for one fallback-road call. `custom_protocol_blocked` is the
// message's "customProtocolIpcBlocked" option: a page that gave up the custom
// scheme cannot fetch parked channel data, so its replies are always scripts.
Responder fallback_responder(bool custom_protocol_blocked);

// Bytes as a JSON array of numbers: "[1,2,3]".
std::string bytes_as_json_array(const Bytes& bytes);

}  // namespace veloro::ipc
