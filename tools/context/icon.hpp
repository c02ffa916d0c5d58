#pragma once
// The default window icon: a bundle PNG decoded to raw RGBA at build time.
#include <cstdint>
#include <expected>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

namespace veloro::context_generator {

inline constexpr int kIconSize = 32;

// Chooses the bundle icon to decode: the first PNG whose name says 32x32,
// else the first PNG. Nothing when the list has no PNG.
std::optional<std::string> choose_window_icon(const std::vector<std::string>& bundle_icons);

// Decodes `png` to 32 x 32 RGBA (4,096 bytes), scaling a picture of another size.
std::expected<std::vector<uint8_t>, std::string> decode_window_icon(const std::filesystem::path& png);

}  // namespace veloro::context_generator
