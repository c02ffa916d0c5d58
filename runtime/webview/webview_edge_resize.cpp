// Edge resizing over a webview. A webview that fills an undecorated window
// receives the pointer before the window does, so it starts the resize drag
// itself when the primary button (or a touch) goes down within the window's
// resize border; further inside, the event goes on to the page.
#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/webview/native_webview.hpp"
#include "runtime/window/edge_resize.hpp"

namespace veloro::runtime {

namespace {

bool resizable_from_edges(GtkWidget* toplevel) {
  if (!GTK_IS_WINDOW(toplevel)) return false;
  GtkWindow* window = GTK_WINDOW(toplevel);
  return !gtk_window_get_decorated(window) && gtk_window_get_resizable(window) && !gtk_window_is_maximized(window);
}

}  // namespace

void NativeWebview::connect_edge_resizing() {
  gtk_widget_add_events(widget(), GDK_BUTTON1_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_TOUCH_MASK);
  connect(widget(), "button-press-event", G_CALLBACK((glib::guarded_callback<"button-press-event", &on_edge_press>)));
  connect(widget(), "touch-event", G_CALLBACK((glib::guarded_callback<"touch-event", &on_edge_press>)));
}

gboolean NativeWebview::on_edge_press(GtkWidget* widget, GdkEvent* event, gpointer) {
  bool press = event->type == GDK_BUTTON_PRESS && event->button.button == 1;
  bool touch = event->type == GDK_TOUCH_BEGIN;
  if (!press && !touch) return FALSE;
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  if (!resizable_from_edges(toplevel)) return FALSE;
  GdkWindow* gdk_window = gtk_widget_get_window(toplevel);
  if (!gdk_window) return FALSE;

  double x_root = 0, y_root = 0;
  gdk_event_get_root_coords(event, &x_root, &y_root);
  int origin_x = 0, origin_y = 0;
  gdk_window_get_position(gdk_window, &origin_x, &origin_y);
  double x = x_root - origin_x, y = y_root - origin_y;
  auto edge = hit_test_edges(0, 0, gdk_window_get_width(gdk_window), gdk_window_get_height(gdk_window), x, y,
                             resize_border(gtk_widget_get_scale_factor(toplevel)));
  if (!edge) return FALSE;
  guint32 time = gdk_event_get_time(event);
  if (touch) {
    gdk_window_begin_resize_drag_for_device(gdk_window, to_gdk_edge(*edge), gdk_event_get_device(event), 0,
                                            static_cast<gint>(x_root), static_cast<gint>(y_root), time);
  } else {
    gdk_window_begin_resize_drag(gdk_window, to_gdk_edge(*edge), 1, static_cast<gint>(x_root),
                                 static_cast<gint>(y_root), time);
  }
  return TRUE;
}

}  // namespace veloro::runtime
