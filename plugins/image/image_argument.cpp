// The image argument's reader, apart from what needs a webview or GTK
// (image.cpp), so that it stays pure.
#include "plugins/image/image.hpp"

#include "core/config/json_reader.hpp"

namespace veloro::plugins::image {

namespace json = config::json;

namespace {

constexpr const char* kNoVariant = "data did not match any variant of untagged enum JsImage";

std::optional<std::vector<uint8_t>> read_bytes(const nlohmann::json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<uint8_t> bytes;
  bytes.reserve(value.size());
  for (const auto& item : value) {
    auto byte = json::read_u8(item);
    if (!byte) return std::nullopt;
    bytes.push_back(*byte);
  }
  return bytes;
}

std::optional<std::shared_ptr<const Image>> read_rgba(const nlohmann::json& value) {
  if (!value.is_object() || !value.contains("rgba") || !value.contains("width") || !value.contains("height")) {
    return std::nullopt;
  }
  auto rgba = read_bytes(value["rgba"]);
  auto width = json::read_u32(value["width"]);
  auto height = json::read_u32(value["height"]);
  if (!rgba || !width || !height) return std::nullopt;
  return std::make_shared<const Image>(std::move(*rgba), *width, *height);
}

}  // namespace

std::expected<ImageArgument, std::string> read_image_argument(const nlohmann::json& value) {
  // A string is a path even when it reads like a number.
  if (value.is_string()) return PathForm{};
  if (read_bytes(value)) return BytesForm{};
  if (value.is_number()) {
    if (auto id = json::read_u32(value)) return ResourceForm{*id};
    return std::unexpected(kNoVariant);
  }
  if (auto image = read_rgba(value)) return *image;
  return std::unexpected(kNoVariant);
}

}  // namespace veloro::plugins::image
