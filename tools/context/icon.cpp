/*
 * Picks one PNG from a list of icon paths and turns it into tightly packed 32 x 32 RGBA bytes.
 * choose_window_icon judges by name alone and opens no file; decode_window_icon loads the picture,
 * then scales it, adds alpha, checks the layout and copies the rows, in that order.
 */
#include "tools/context/icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cctype>

#include "runtime/glib/gobject_ptr.hpp"

namespace veloro::context_generator {

namespace {
bool ends_with_png(std::string name) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.ends_with(".png");
}
}  // namespace

std::optional<std::string> choose_window_icon(const std::vector<std::string>& bundle_icons) {
  std::optional<std::string> first_png;
  for (const auto& icon : bundle_icons) {
    if (!ends_with_png(icon)) continue;
    // Only the file name counts, so "32x32/app.png" does not match here. For "128x128.png",
    // "32x32.png" the second is returned, although first_png already holds the first.
    if (std::filesystem::path(icon).filename().string().find("32x32") != std::string::npos) return icon;
    if (!first_png) first_png = icon;
  }
  return first_png;
}

std::expected<std::vector<uint8_t>, std::string> decode_window_icon(const std::filesystem::path& png) {
  glib::GErrorPtr error;
  auto pixbuf = glib::adopt_gobject(gdk_pixbuf_new_from_file(png.c_str(), glib::GErrorOut(error)));
  if (!pixbuf) return std::unexpected("cannot decode `" + png.string() + "`: " + (error ? error->message : "unknown error"));

  if (gdk_pixbuf_get_width(pixbuf.get()) != kIconSize || gdk_pixbuf_get_height(pixbuf.get()) != kIconSize) {
    // Both sides are forced to 32, so a picture that is not square is distorted.
    pixbuf = glib::adopt_gobject(gdk_pixbuf_scale_simple(pixbuf.get(), kIconSize, kIconSize, GDK_INTERP_HYPER));
    if (!pixbuf) return std::unexpected("cannot scale `" + png.string() + "` to 32x32");
  }
  if (!gdk_pixbuf_get_has_alpha(pixbuf.get())) {
    // FALSE means no colour is turned transparent; the added alpha is fully opaque.
    pixbuf = glib::adopt_gobject(gdk_pixbuf_add_alpha(pixbuf.get(), FALSE, 0, 0, 0));
  }
  // The null test catches a failed alpha conversion. The copy below relies on four one-byte
  // channels.
  if (!pixbuf || gdk_pixbuf_get_n_channels(pixbuf.get()) != 4 || gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8) {
    return std::unexpected("`" + png.string() + "` is not an 8-bit RGB or RGBA picture");
  }

  // Rows may be padded; copy them tightly packed.
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  std::vector<uint8_t> rgba;
  rgba.reserve(kIconSize * kIconSize * 4);
  for (int row = 0; row < kIconSize; ++row) {
    const guint8* line = pixels + static_cast<size_t>(row) * stride;
    // Takes 32 * 4 = 128 bytes per row, whatever the stride, so padding is left out.
    rgba.insert(rgba.end(), line, line + kIconSize * 4);
  }
  return rgba;
}

}  // namespace veloro::context_generator
