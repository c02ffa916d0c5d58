#pragma once
// A POST on the "ipc" scheme read into a CallRequest. The checks run in a
// fixed order and the first failure is the message the page receives (as the
// body of a 500): command, content type, invoke key, origin, callback ids,
// body. Pure.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/call.hpp"
#include "runtime/webview/scheme.hpp"

namespace veloro::ipc {

std::expected<CallRequest, std::string> parse_scheme_request(runtime::SchemeRequest request);

// Bytes 32 to 126 and the tab.
bool is_visible_ascii(std::string_view text);
// An unsigned 32-bit decimal number with an optional leading "+".
std::optional<uint32_t> parse_u32_decimal(std::string_view text);
// The command of an ipc:// URL: its path without the leading "/",
// percent-decoded, with bytes that are not UTF-8 replaced.
std::string command_of_url(std::string_view url);

}  // namespace veloro::ipc
