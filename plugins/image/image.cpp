/*
 * Takes images from a parsed argument to the forms commands use: a shared image, a checked icon or
 * an id in the webview's resource table.
 */
#include "plugins/image/image.hpp"

#include "core/app/lifecycle.hpp"

namespace veloro::plugins::image {

Result<std::shared_ptr<const Image>> resolve(const ImageArgument& argument, const Webview& webview) {
  if (std::holds_alternative<PathForm>(argument)) {
    return std::unexpected(Error::io("expected RGBA image data, found a file path"));
  }
  if (std::holds_alternative<BytesForm>(argument)) {
    return std::unexpected(Error::io("expected RGBA image data, found raw bytes"));
  }
  if (const auto* resource = std::get_if<ResourceForm>(&argument)) {
    // The id is looked up in the calling webview's own table, and a failed lookup is passed on
    // unchanged.
    auto image = webview.resources().get<Image>(resource->id);
    if (!image) return std::unexpected(image.error());
    return std::shared_ptr<const Image>(*image);
  }
  // The other three forms have returned by now, so this std::get cannot throw.
  return std::get<std::shared_ptr<const Image>>(argument);
}

Result<runtime::Icon> as_icon(const Image& image) {
  runtime::Icon icon{image.rgba(), image.width(), image.height()};
  // Pixel data that does not fit the size is stopped here, since Image itself accepts any length.
  if (auto checked = check_icon(icon); !checked) return std::unexpected(checked.error());
  return icon;
}

ResourceId add_image(const Webview& webview, std::shared_ptr<Image> image) {
  return webview.resources().add(std::move(image));
}

}  // namespace veloro::plugins::image
