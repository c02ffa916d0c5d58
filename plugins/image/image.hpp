#pragma once
// The image record and the image argument that commands accept.
//
// Images enter as raw RGBA pixels or as the resource id of an image that
// already exists in the calling webview's table: this build decodes no image
// files, so a path or a byte array is refused with a message saying what it
// got instead.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "core/state/resource_table.hpp"
#include "core/window/window.hpp"
#include "runtime/geometry.hpp"

namespace veloro::plugins::image {

// Shared and immutable once made. The length of `rgba` is not checked
// against the size here; `as_icon` checks it before GTK sees it.
class Image final : public Resource {
 public:
  Image(std::vector<uint8_t> rgba, uint32_t width, uint32_t height)
      : rgba_(std::move(rgba)), width_(width), height_(height) {}

  const std::vector<uint8_t>& rgba() const { return rgba_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

 private:
  std::vector<uint8_t> rgba_;
  uint32_t width_;
  uint32_t height_;
};

// The image argument as the page sent it, before any lookup.
struct PathForm {};
struct BytesForm {};
struct ResourceForm {
  ResourceId id;
};
using ImageArgument = std::variant<PathForm, BytesForm, ResourceForm, std::shared_ptr<const Image>>;

// Tries the forms in order: a string (path), an array of bytes, a resource id,
// an object with `rgba`, `width` and `height`. Anything else reads as
// "data did not match any variant of untagged enum JsImage".
std::expected<ImageArgument, std::string> read_image_argument(const nlohmann::json& value);

// The image an argument stands for, with the webview's table for the
// resource form: the two refusals, or "The resource id … is invalid.".
Result<std::shared_ptr<const Image>> resolve(const ImageArgument& argument, const Webview& webview);

// The image as a window or menu icon, refused with "invalid icon: …" when
// GTK could not read it as a pixel buffer.
Result<runtime::Icon> as_icon(const Image& image);

// Stores the image in the webview's table and returns its id.
ResourceId add_image(const Webview& webview, std::shared_ptr<Image> image);

}  // namespace veloro::plugins::image
