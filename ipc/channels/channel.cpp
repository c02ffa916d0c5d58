/*
 * Delivers bodies to page callbacks by evaluating scripts in the target's webview. A body that
 * fits is written into the script; a larger one is parked first, and the script carries its data
 * id so the page can fetch it. A channel adds an index from a counter its copies share, and the
 * last copy's destruction reports the final count.
 */
#include "ipc/channels/channel.hpp"

#include "core/coalesced_eval.hpp"
#include "core/config/json_reader.hpp"
#include "ipc/channels/channel_reference.hpp"
#include "ipc/channels/channel_scripts.hpp"

namespace veloro::ipc {

ChannelOwner channel_owner(const Webview& webview) { return ChannelOwner{webview.label(), webview.id()}; }

ChannelTarget channel_target(const Webview& webview) {
  // The lambda holds its own Webview, so the target stays usable after the caller's reference is
  // gone.
  return ChannelTarget{channel_owner(webview), [webview](std::string script) { return eval_coalesced(webview, std::move(script)); },
                       webview.app_handle().state<ChannelDataIpcQueue>()};
}

Result<void> send_to_callback(const ChannelTarget& target, uint32_t id, ReplyBody body) {
  if (fits_inline(body)) {
    auto value = inline_value(body);
    if (!value) return std::unexpected(Error::json(value.error()));
    return target.evaluate(reply_message_script(id, *value));
  }
  uint32_t data_id = target.queue.park(target.owner, std::move(body));
  return target.evaluate(reply_fetch_script(id, data_id));
}

Channel::Channel(ChannelTarget target, uint32_t id) : state_(std::make_shared<State>(std::move(target), id)) {}

Channel Channel::for_webview(const Webview& webview, uint32_t id) { return Channel(channel_target(webview), id); }

std::expected<Channel, std::string> Channel::from_argument(const Webview& webview, const nlohmann::json& value) {
  if (!value.is_string()) return std::unexpected(config::json::invalid_type(value, "a string"));
  auto id = parse_channel_reference(value.get_ref<const std::string&>());
  if (!id) return std::unexpected(id.error());
  return for_webview(webview, *id);
}

Result<void> Channel::send(ReplyBody body) const {
  // fetch_add returns the old value: three sends get 0, 1 and 2, and leave 3 for the end record. A
  // fetched body can arrive after a later inline one, and the index lets the page tell.
  uint64_t index = state_->counter.fetch_add(1);
  const ChannelTarget& target = state_->target;
  if (fits_inline(body)) {
    auto value = inline_value(body);
    if (!value) return std::unexpected(Error::json(value.error()));
    return target.evaluate(channel_message_script(state_->id, *value, index));
  }
  // Parking must precede evaluation, because the page may fetch as soon as the script runs.
  uint32_t data_id = target.queue.park(target.owner, std::move(body));
  return target.evaluate(channel_fetch_script(state_->id, data_id, index));
}

Result<void> Channel::send_json(const nlohmann::json& value) const {
  return send(JsonText{value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

Channel::State::~State() {
  // The end record carries the number of messages sent; whether the page
  // still hears it does not matter here.
  if (target.evaluate) (void)target.evaluate(channel_end_script(id, counter.load()));
}

}  // namespace veloro::ipc
