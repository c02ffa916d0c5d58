/*
 * Wraps an icon's RGBA bytes in a GdkPixbuf, with no scaling or format conversion.
 */
#include "runtime/window/window_icon.hpp"

namespace veloro::runtime {

glib::GObjectPtr<GdkPixbuf> pixbuf_from_icon(const Icon& icon) {
  glib::GBytesPtr bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  // The pixbuf takes its own reference to the GBytes, so releasing `bytes` on return leaves the
  // pixels alive.
  return glib::GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                                      static_cast<int>(icon.width),
                                                                      static_cast<int>(icon.height),
                                                                      static_cast<int>(icon.width * 4)));
}

}  // namespace veloro::runtime
