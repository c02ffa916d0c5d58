/*
 * Finds the space around the content in two ways: from the title bar's natural height until the
 * window is mapped, and by subtracting sizes afterwards.
 */
#include "runtime/window/client_decorations.hpp"

namespace veloro::runtime {

int title_bar_height(GtkWindow* window) {
  GtkWidget* bar = gtk_window_get_titlebar(window);
  if (!bar || !gtk_widget_get_visible(bar) || !gtk_window_get_decorated(window)) return 0;
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window))) {
    // The window state can only be read once a GDK window exists; before that, this check is
    // passed over.
    if (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_FULLSCREEN) return 0;
  }
  int natural = 0;
  gtk_widget_get_preferred_height(bar, nullptr, &natural);
  return natural;
}

DecorationExtent client_decoration_extent(GtkWindow* window) {
  if (!gtk_window_get_titlebar(window)) return {};
  GtkWidget* widget = GTK_WIDGET(window);
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (!gdk_window || !gtk_widget_get_mapped(widget)) return {0, title_bar_height(window)};
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  // A surface of 852 by 689 around a reported 800 by 600 gives 52 and 89.
  return {gdk_window_get_width(gdk_window) - width, gdk_window_get_height(gdk_window) - height};
}

}  // namespace veloro::runtime
