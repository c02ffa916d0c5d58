/*
 * Reads a channel reference as a fixed prefix and then a strict decimal number.
 */
#include "ipc/channels/channel_reference.hpp"

namespace veloro::ipc {

std::optional<uint32_t> parse_decimal_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // Tested after the sign is removed, so a lone "+" is refused too.
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checking after each digit keeps the 64-bit value from wrapping: 4294967295 passes,
    // 4294967296 is refused.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::expected<uint32_t, std::string> parse_channel_reference(std::string_view text) {
  if (!text.starts_with(kChannelReferencePrefix)) return std::unexpected("invalid channel string");
  auto id = parse_decimal_u32(text.substr(kChannelReferencePrefix.size()));
  if (!id) return std::unexpected("invalid channel ID");
  return *id;
}

}  // namespace veloro::ipc
