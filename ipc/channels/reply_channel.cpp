/*
 * Turns the webview into a channel target, then passes the moved body to the shared sender.
 */
#include "ipc/channels/reply_channel.hpp"

#include "ipc/channels/channel.hpp"

namespace veloro::ipc {

Result<void> send_reply_channel(const Webview& webview, uint32_t callback_id, ReplyBody body) {
  return send_to_callback(channel_target(webview), callback_id, std::move(body));
}

}  // namespace veloro::ipc
