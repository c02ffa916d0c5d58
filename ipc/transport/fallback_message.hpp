#pragma once
// The script-message road's one JSON text per call:
//   { "cmd", "callback", "error", "payload", "options"?, "__VELORO_PAGE_URL__"?,
//     "__VELORO_INVOKE_KEY__" }
// "__VELORO_PAGE_URL__" is the address of the document that sent the call,
// as the bridge saw it when sending.
// Other keys are ignored; a key given twice (at the top or within "options")
// is refused. Pure.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/call.hpp"

namespace veloro::ipc {

struct FallbackMessage {
  CallRequest request;
  bool custom_protocol_blocked = false;  // options.customProtocolIpcBlocked
  std::optional<std::string> sender_url;  // "__VELORO_PAGE_URL__"
};

// The call, with `page_url` as its page URL (the caller may replace it with
// the sender's address once it has checked it), or the message for the page
// console: the JSON reader's message ("missing field `payload`", "duplicate
// field `cmd`", ...) or "invalid header `<name>` `<value>`".
std::expected<FallbackMessage, std::string> parse_fallback_message(std::string_view text, std::string page_url);

// A header name and value that HTTP accepts: a token, and a value without
// control characters other than the tab.
bool is_valid_header_name(std::string_view name);
bool is_valid_header_value(std::string_view value);

}  // namespace veloro::ipc
