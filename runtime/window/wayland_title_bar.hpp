#pragma once
// The client-side title bar that windows get under Wayland, where the
// compositor draws no decorations. Main thread only.
#include <gtk/gtk.h>

namespace veloro::runtime {

// "menu:minimize,maximize,close", or "menu:minimize,close" for a window that
// cannot be resized (and so cannot be maximized by the user). Pure.
const char* decoration_layout(bool resizable);

// Sets a header bar with a close button and the title as the window's title
// bar, and keeps its layout in step with the window's "resizable".
void add_wayland_title_bar(GtkWindow* window, const char* title);

}  // namespace veloro::runtime
