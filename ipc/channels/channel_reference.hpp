#pragma once
// Channel references: how a page names one of its callbacks as a channel in
// a command's arguments, "__CHANNEL__:<callback id>".
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace veloro::ipc {

inline constexpr std::string_view kChannelReferencePrefix = "__CHANNEL__:";

// An unsigned 32-bit decimal number with an optional leading '+'; nothing
// else (no sign, no blanks, nothing at or above 2^32).
std::optional<uint32_t> parse_decimal_u32(std::string_view text);

// The callback id, or "invalid channel string" (no prefix) or
// "invalid channel ID" (the rest is not a callback id).
std::expected<uint32_t, std::string> parse_channel_reference(std::string_view text);

}  // namespace veloro::ipc
