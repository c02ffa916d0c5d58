/*
 * Converts between bytes and Z85 text, and makes the invoke key by encoding bytes from the
 * system's random source.
 */
#include "core/app/invoke_key.hpp"

#include <array>

#include "core/support/random.hpp"
#include "runtime/fatal.hpp"

namespace veloro {

namespace {
constexpr char kAlphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}

std::optional<std::string> z85_encode(std::span<const uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t value = (uint32_t{bytes[i]} << 24) | (uint32_t{bytes[i + 1]} << 16) | (uint32_t{bytes[i + 2]} << 8) |
                     uint32_t{bytes[i + 3]};
    char group[5];
    // Division yields the least significant digit first, so the group is filled from its end:
    // bytes 0, 0, 0, 1 become "00001".
    for (int d = 4; d >= 0; --d) {
      group[d] = kAlphabet[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

std::optional<std::vector<uint8_t>> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) return std::nullopt;
  std::array<int, 256> index;
  index.fill(-1);
  for (int i = 0; i < 85; ++i) index[static_cast<uint8_t>(kAlphabet[i])] = i;
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size(); i += 5) {
    uint64_t value = 0;
    for (size_t d = 0; d < 5; ++d) {
      int digit = index[static_cast<uint8_t>(text[i + d])];
      if (digit < 0) return std::nullopt;
      value = value * 85 + static_cast<uint64_t>(digit);
    }
    // Five digits reach 85^5 - 1 = 4437053124, beyond the 32-bit maximum of 4294967295, hence the
    // 64-bit accumulator and this check.
    if (value > 0xFFFFFFFFull) return std::nullopt;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
  }
  return out;
}

std::string generate_invoke_key() {
  std::array<uint8_t, 16> bytes{};
  if (auto random = os_random(bytes); !random) fatal(random.error().message());
  // The dereference holds because 16 bytes are a multiple of 4, the one condition the encoder
  // checks.
  return *z85_encode(bytes);
}

}  // namespace veloro
