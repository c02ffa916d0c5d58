#pragma once
// Window icons as GDK pixel buffers.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "runtime/geometry.hpp"
#include "runtime/glib/gobject_ptr.hpp"

namespace veloro::runtime {

// RGB with alpha, 8 bits, rows of 4 x width bytes. The caller has checked
// the icon (width and height at least 1, enough bytes); the bytes are copied.
glib::GObjectPtr<GdkPixbuf> pixbuf_from_icon(const Icon& icon);

}  // namespace veloro::runtime
