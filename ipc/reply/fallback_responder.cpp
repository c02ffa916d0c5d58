#include "ipc/reply/fallback_responder.hpp"

#include "core/webview/coalesced_eval.hpp"
#include "ipc/channels/channel.hpp"
#include "ipc/reply/callback_script.hpp"
#include "ipc/reply/replies.hpp"
#include "runtime/fatal.hpp"

namespace veloro::ipc {

namespace {

// The script for `id` and `json`, or, when that cannot be formatted, the
// failure callback with the formatting error's message.
std::string script_or_failure(uint32_t id, std::string_view json, uint32_t error_id) {
  auto script = callback_script(id, json);
  if (script) return std::move(*script);
  // The message is encoded as a JSON string first, so this second script is built from text that
  // is valid JSON.
  auto failure = callback_script(error_id, json_text(nlohmann::json(script.error())));
  if (!failure) fatal("unable to serialize response error string to json");
  return std::move(*failure);
}

void deliver(const Webview& webview, const std::string& command, CallReply reply, uint32_t callback, uint32_t error,
             bool custom_protocol_blocked) {
  bool channel_allowed = !custom_protocol_blocked && command != kChannelFetchCommand;
  std::string script;
  if (auto* failed = std::get_if<CallFailure>(&reply)) {
    script = script_or_failure(error, json_text(failed->value), error);
  } else {
    ReplyBody& body = std::get<CallSuccess>(reply).body;
    if (auto* json = std::get_if<JsonText>(&body)) {
      bool composite = json->text.starts_with('{') || json->text.starts_with('[');
      if (channel_allowed && composite) {
        (void)send_to_callback(channel_target(webview), callback, std::move(body));
        return;
      }
      script = script_or_failure(callback, json->text, error);
    } else if (channel_allowed) {
      (void)send_to_callback(channel_target(webview), callback, std::move(body));
      return;
    } else {
      script = script_or_failure(callback, bytes_as_json_array(std::get<Bytes>(body)), error);
    }
  }
  // The webview may be gone or the loop ended: nobody is left to tell.
  (void)eval_coalesced(webview, std::move(script));
}

}  // namespace

std::string bytes_as_json_array(const Bytes& bytes) {
  std::string text;
  // A byte needs at most three digits and a comma, plus two brackets in all, so the text never has
  // to grow.
  text.reserve(bytes.size() * 4 + 2);
  text += '[';
  char digits[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += ',';
    uint8_t byte = bytes[i];
    int n = 0;
    if (byte >= 100) digits[n++] = static_cast<char>('0' + byte / 100);
    // The middle digit is written for any byte from 10 up, which keeps inner zeros: 105 gives 1,
    // then 105 / 10 % 10 = 0, then 5. For 7 just the last line writes.
    if (byte >= 10) digits[n++] = static_cast<char>('0' + byte / 10 % 10);
    digits[n++] = static_cast<char>('0' + byte % 10);
    text.append(digits, static_cast<size_t>(n));
  }
  text += ']';
  return text;
}

Responder fallback_responder(bool custom_protocol_blocked) {
  return [custom_protocol_blocked](const Webview& webview, const std::string& command, CallReply reply,
                                   uint32_t callback, uint32_t error) {
    deliver(webview, command, std::move(reply), callback, error, custom_protocol_blocked);
  };
}

}  // namespace veloro::ipc
