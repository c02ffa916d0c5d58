#pragma once
// What GTK draws around a window's content when the window decorates itself
// (under Wayland): the header bar and the shadows. The window layer's sizes
// mean the content below the header bar. GTK adds the decorations to a
// requested size itself, but not to size limits. Main thread only.
#include <gtk/gtk.h>

namespace veloro::runtime {

// Logical pixels around the content, both sides together.
struct DecorationExtent {
  int width = 0, height = 0;
  bool operator==(const DecorationExtent&) const = default;
};

// Zero for a window without its own title bar (the window manager decorates
// it). Once the window is mapped: its whole surface less the size GTK
// reports, header bar and shadows. Before that GTK has no shadows yet, so
// only the header bar counts.
DecorationExtent client_decoration_extent(GtkWindow* window);

// The height of the window's own title bar, or 0 when it has none or draws
// none (undecorated, fullscreen).
int title_bar_height(GtkWindow* window);

}  // namespace veloro::runtime
