#pragma once
// The unnumbered channel that carries one fallback-road reply: small bodies
// go inline in a callback script, large ones are parked in the channel data
// queue and fetched by the page. Callable from any thread.
#include <cstdint>

#include "core/error.hpp"
#include "core/window.hpp"
#include "ipc/call.hpp"

namespace veloro::ipc {

// Sends `body` to the page callback `callback_id` of `webview`; fails with the
// script evaluation error.
Result<void> send_reply_channel(const Webview& webview, uint32_t callback_id, ReplyBody body);

}  // namespace veloro::ipc
