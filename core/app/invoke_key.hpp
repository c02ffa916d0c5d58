#pragma once
// The invoke key: 16 random bytes in Z85, 20 characters. It lives in memory
// only; the page receives it inside the invoke initialization script.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veloro {

// Z85 (ZeroMQ base-85): each big-endian 32-bit group becomes 5 characters,
// most significant first. The input length must be a multiple of 4.
std::optional<std::string> z85_encode(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> z85_decode(std::string_view text);

// Makes a fresh key; a failing random source is fatal.
std::string generate_invoke_key();

}  // namespace veloro
