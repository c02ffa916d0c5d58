/*
 * Sets a cursor on the window's GDK window and records its name as data on the GTK window, which
 * is where the name is read back from.
 */
#include "runtime/window/cursors.hpp"

#include "runtime/glib/gobject_ptr.hpp"

namespace veloro::runtime {

namespace {

constexpr const char* kCursorNameKey = "veloro-cursor-name";

void remember(GtkWindow* window, const char* name) {
  // The window keeps its own copy of the name, freed when the next one replaces it.
  g_object_set_data_full(G_OBJECT(window), kCursorNameKey, g_strdup(name), g_free);
}

void set_cursor(GtkWindow* window, GdkCursor* cursor) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  // Before the window is realized there is nothing to set the cursor on, yet the callers still
  // record the name. A null cursor makes GDK use the parent's.
  if (gdk_window) gdk_window_set_cursor(gdk_window, cursor);
}

}  // namespace

void apply_named_cursor(GtkWindow* window, const char* name) {
  auto cursor = glib::GObjectPtr<GdkCursor>::adopt(
      gdk_cursor_new_from_name(gtk_widget_get_display(GTK_WIDGET(window)), name));
  set_cursor(window, cursor.get());
  remember(window, name);
}

void apply_blank_cursor(GtkWindow* window) {
  auto cursor = glib::GObjectPtr<GdkCursor>::adopt(
      gdk_cursor_new_for_display(gtk_widget_get_display(GTK_WIDGET(window)), GDK_BLANK_CURSOR));
  set_cursor(window, cursor.get());
  remember(window, "blank");
}

std::string applied_cursor_name(GtkWindow* window) {
  auto* name = static_cast<const char*>(g_object_get_data(G_OBJECT(window), kCursorNameKey));
  return name ? name : "";
}

}  // namespace veloro::runtime
