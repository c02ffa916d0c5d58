/*
 * Tells the back ends apart by the display object's GObject type; a null display is neither.
 */
#include "runtime/desktop/display_backend.hpp"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

namespace veloro::runtime {

bool is_wayland_display(GdkDisplay* display) { return display && GDK_IS_WAYLAND_DISPLAY(display); }

bool is_x11_display(GdkDisplay* display) { return display && GDK_IS_X11_DISPLAY(display); }

}  // namespace veloro::runtime
