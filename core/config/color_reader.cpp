// Colours as the configuration and the window commands write them.
#include <optional>

#include "core/config/json_reader.hpp"
#include "core/config/window_config.hpp"

namespace veloro::config {

namespace {

// Shared by the array and object forms and by values of other types, so it does not tell which
// channel was at fault.
constexpr const char* kNoVariant = "data did not match any variant of untagged enum InnerColor";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::expected<runtime::Rgba, std::string> read_hex(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  auto first = text.find_first_not_of(blanks);
  // A text of nothing but blanks becomes empty here and is then refused by the length check.
  text = first == std::string_view::npos ? std::string_view() : text.substr(first, text.find_last_not_of(blanks) - first + 1);
  while (text.starts_with('#')) text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 6 && text.size() != 8) {
    return std::unexpected(
        "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or #ffffffff");
  }
  // Alpha starts at 255, so the forms with 3 or 6 digits, which never write the fourth channel,
  // come out opaque.
  uint8_t channels[4] = {0, 0, 0, 255};
  bool short_form = text.size() == 3;
  size_t count = short_form ? 3 : text.size() / 2;
  // In the short form each digit serves as both halves of its channel: "#1a2" gives 17, 170 and
  // 34, just as "#11aa22" does. Otherwise channel i takes digits 2i and 2i + 1.
  for (size_t i = 0; i < count; ++i) {
    int high = hex_digit(text[short_form ? i : 2 * i]);
    int low = hex_digit(text[short_form ? i : 2 * i + 1]);
    if (high < 0 || low < 0) return std::unexpected("invalid digit found in string");
    channels[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return runtime::Rgba{channels[0], channels[1], channels[2], channels[3]};
}

std::optional<runtime::Rgba> read_sequence(const nlohmann::json& value) {
  // This check also keeps the loop below within the four elements of `channels`.
  if (value.size() != 3 && value.size() != 4) return std::nullopt;
  uint8_t channels[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < value.size(); ++i) {
    auto channel = json::read_u8(value[i]);
    if (!channel) return std::nullopt;
    channels[i] = *channel;
  }
  return runtime::Rgba{channels[0], channels[1], channels[2], channels[3]};
}

// The three colours are required, and a null one fails like a missing one. For alpha, null or
// absence means 255, while a value that is present but unreadable rejects the whole colour.
std::optional<runtime::Rgba> read_object(const nlohmann::json& value) {
  auto channel = [&](const char* name) -> std::optional<uint8_t> {
    auto found = value.find(name);
    if (found == value.end()) return std::nullopt;
    auto read = json::read_u8(*found);
    return read ? std::optional<uint8_t>(*read) : std::nullopt;
  };
  auto red = channel("red"), green = channel("green"), blue = channel("blue");
  if (!red || !green || !blue) return std::nullopt;
  uint8_t alpha = 255;
  if (auto found = value.find("alpha"); found != value.end() && !found->is_null()) {
    auto read = json::read_u8(*found);
    if (!read) return std::nullopt;
    alpha = *read;
  }
  return runtime::Rgba{*red, *green, *blue, alpha};
}

}  // namespace

std::expected<runtime::Rgba, std::string> read_color(const nlohmann::json& value) {
  // A string is always read as hex, so its own message explains a bad one.
  if (value.is_string()) return read_hex(value.get_ref<const std::string&>());
  // Stays empty for numbers, booleans and null, which therefore end in the same message as a
  // malformed array or object.
  std::optional<runtime::Rgba> color;
  if (value.is_array()) color = read_sequence(value);
  if (value.is_object()) color = read_object(value);
  if (!color) return std::unexpected(kNoVariant);
  return *color;
}

}  // namespace veloro::config
