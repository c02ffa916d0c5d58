#pragma once
// Which GDK back end the process runs on. Main thread only, after GTK is initialised.
#include <gdk/gdk.h>

namespace veloro::runtime {

bool is_wayland_display(GdkDisplay* display);
bool is_x11_display(GdkDisplay* display);

}  // namespace veloro::runtime
