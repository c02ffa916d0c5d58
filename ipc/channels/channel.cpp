/*
 * Carries bodies from native code to page callbacks by one of three routes: JSON as call
 * arguments, a value written into a script, or a body parked in the queue with a script that
 * fetches it. A Channel numbers a message, offers it to the interceptor and then picks the route.
 * Copies of a Channel share one State, whose destructor sends the end record once the last copy is
 * gone.
 */
#include "ipc/channels/channel.hpp"

#include "core/app/app_manager.hpp"
#include "core/webview/coalesced_eval.hpp"
#include "core/config/json_reader.hpp"
#include "ipc/channels/channel_reference.hpp"
#include "ipc/channels/channel_scripts.hpp"
#include "ipc/reply/replies.hpp"

#include <utility>

namespace veloro::ipc {

ChannelOwner channel_owner(const Webview& webview) { return ChannelOwner{webview.label(), webview.id()}; }

namespace {

// The body as the application's interceptor sees it.
ChannelMessageView message_view(const ReplyBody& body) {
  if (const auto* json = std::get_if<JsonText>(&body)) return std::string_view(json->text);
  return std::span<const uint8_t>(std::get<Bytes>(body));
}

}  // namespace

ChannelTarget channel_target(const Webview& webview) {
  // The lambdas hold their own copy of the webview, so the target may outlive the reference passed
  // in.
  ChannelTarget target{channel_owner(webview),
                       [webview](std::string script) { return eval_coalesced(webview, std::move(script)); },
                       webview.app_handle().state<ChannelDataIpcQueue>()};
  target.run_callback = [webview](std::string arguments) {
    return eval_coalesced_call(webview, kRunCallbackFunction, std::move(arguments));
  };
  if (const ChannelInterceptor& interceptor = webview.app_handle().manager().channel_interceptor()) {
    target.intercept = [webview, interceptor](uint32_t id, uint64_t index, const ReplyBody& body) {
      return interceptor(webview, id, index, message_view(body));
    };
  }
  return target;
}

namespace {

// The JSON text of an inline body that can go as call arguments, if any.
// Text the JSON library wrote (`written`) needs only the key checks.
const std::string* call_value(const ChannelTarget& target, const ReplyBody& body, bool written = false) {
  const auto* json = std::get_if<JsonText>(&body);
  // Null sends the caller on to the script or queue route. Otherwise the pointer leads into
  // `body`, which must stay alive and unmoved until the text is used.
  if (!target.run_callback || !json || !fits_inline(body) || !fits_call_arguments(json->text, written)) return nullptr;
  return &json->text;
}

}  // namespace

Result<void> send_to_callback(const ChannelTarget& target, uint32_t id, ReplyBody body) {
  if (const std::string* value = call_value(target, body)) return target.run_callback(reply_message_arguments(id, *value));
  if (fits_inline(body)) {
    auto value = inline_value(body);
    if (!value) return std::unexpected(Error::json(value.error()));
    return target.evaluate(reply_message_script(id, *value));
  }
  // Parked before the script is evaluated, because the script names the data id and the page may
  // fetch as soon as it runs.
  uint32_t data_id = target.queue.park(target.owner, std::move(body));
  return target.evaluate(reply_fetch_script(id, data_id));
}

Channel::Channel(ChannelTarget target, uint32_t id) : state_(std::make_shared<State>(std::move(target), id)) {}

Channel Channel::for_webview(const Webview& webview, uint32_t id) { return Channel(channel_target(webview), id); }

std::expected<Channel, std::string> Channel::from_argument(const Webview& webview, const nlohmann::json& value) {
  // Checked first because get_ref throws when the value is not a string.
  if (!value.is_string()) return std::unexpected(config::json::invalid_type(value, "a string"));
  auto id = parse_channel_reference(value.get_ref<const std::string&>());
  if (!id) return std::unexpected(id.error());
  return for_webview(webview, *id);
}

Result<void> Channel::send(ReplyBody body) const { return send_body(std::move(body), false); }

Result<void> Channel::send_body(ReplyBody body, bool written) const {
  // The number is taken before the interceptor is asked, so a message it takes still uses one up.
  // If it takes the second of three inline messages, the page gets 0, then 2 with skipped [1], and
  // the end record says 3.
  uint64_t index = state_->counter.fetch_add(1);
  const ChannelTarget& target = state_->target;
  if (target.intercept && target.intercept(state_->id, index, body)) {
    state_->skip(index);
    return {};
  }
  if (const std::string* value = call_value(target, body, written)) {
    return target.run_callback(channel_message_arguments(state_->id, *value, index, state_->take_skipped()));
  }
  if (fits_inline(body)) {
    auto value = inline_value(body);
    if (!value) return std::unexpected(Error::json(value.error()));
    return target.evaluate(channel_message_script(state_->id, *value, index, state_->take_skipped()));
  }
  // A parked message may never arrive (its fetch can fail), so it carries no
  // skipped numbers: they wait for the next inline message or the end.
  uint32_t data_id = target.queue.park(target.owner, std::move(body));
  return target.evaluate(channel_fetch_script(state_->id, data_id, index));
}

Result<void> Channel::send_json(const nlohmann::json& value) const {
  // The text comes straight from the JSON library, so call_value is told that it needs only the
  // key checks.
  return send_body(JsonText{json_text(value)}, true);
}

void Channel::State::skip(uint64_t index) {
  std::lock_guard lock(skipped_mutex);
  // Two senders may arrive here in either order, so the list is not necessarily ascending.
  skipped.push_back(index);
}

std::vector<uint64_t> Channel::State::take_skipped() {
  std::lock_guard lock(skipped_mutex);
  // Taking the list also empties it, so a number goes out in one record and is not repeated in the
  // next.
  return std::exchange(skipped, {});
}

Channel::State::~State() {
  // The end record carries the number of messages sent; whether the page
  // still hears it does not matter here.
  if (target.evaluate) (void)target.evaluate(channel_end_script(id, counter.load(), take_skipped()));
}

}  // namespace veloro::ipc
