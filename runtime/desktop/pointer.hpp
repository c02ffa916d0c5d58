#pragma once
// The default seat's pointer. Main thread only.
#include <gdk/gdk.h>

namespace veloro::runtime {

// Borrowed from the display; nullptr when the display has no pointer.
GdkDevice* default_pointer(GdkDisplay* display);

}  // namespace veloro::runtime
