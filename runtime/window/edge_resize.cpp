#include "runtime/window/edge_resize.hpp"

#include <gtk/gtk.h>

#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/window/cursors.hpp"
#include "runtime/desktop/display_backend.hpp"
#include "runtime/window/native_window_state.hpp"

namespace veloro::runtime {

// Each side the point is near sets one bit, and two adjacent sides make a corner. In an 800 by 600
// rectangle at the origin with a border of 5, the point (797, 3) sets Right and Top, so it is
// NorthEast. The left border covers x below 5 and the right one starts at 795. Points beyond the
// rectangle count as on the edge too.
std::optional<ResizeDirection> hit_test_edges(double left, double top, double right, double bottom, double x,
                                              double y, double border) {
  enum : unsigned { Left = 1, Right = 2, Top = 4, Bottom = 8 };
  unsigned bits = 0;
  if (x < left + border) bits |= Left;
  if (x >= right - border) bits |= Right;
  if (y < top + border) bits |= Top;
  if (y >= bottom - border) bits |= Bottom;
  switch (bits) {
    case Left: return ResizeDirection::West;
    case Right: return ResizeDirection::East;
    case Top: return ResizeDirection::North;
    case Bottom: return ResizeDirection::South;
    case Top | Left: return ResizeDirection::NorthWest;
    case Top | Right: return ResizeDirection::NorthEast;
    case Bottom | Left: return ResizeDirection::SouthWest;
    case Bottom | Right: return ResizeDirection::SouthEast;
    // With a width of 8 and a border of 5, x = 4 sets both Left and Right, which matches no case.
    default: return std::nullopt;  // inside, or a window narrower than two borders
  }
}

GdkWindowEdge to_gdk_edge(ResizeDirection direction) {
  switch (direction) {
    case ResizeDirection::East: return GDK_WINDOW_EDGE_EAST;
    case ResizeDirection::North: return GDK_WINDOW_EDGE_NORTH;
    case ResizeDirection::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeDirection::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
    case ResizeDirection::South: return GDK_WINDOW_EDGE_SOUTH;
    case ResizeDirection::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
    case ResizeDirection::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case ResizeDirection::West: return GDK_WINDOW_EDGE_WEST;
  }
  // Reached only by a value that none of the cases lists.
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

const char* resize_cursor_name(ResizeDirection direction) {
  switch (direction) {
    case ResizeDirection::East: return "e-resize";
    case ResizeDirection::North: return "n-resize";
    case ResizeDirection::NorthEast: return "ne-resize";
    case ResizeDirection::NorthWest: return "nw-resize";
    case ResizeDirection::South: return "s-resize";
    case ResizeDirection::SouthEast: return "se-resize";
    case ResizeDirection::SouthWest: return "sw-resize";
    case ResizeDirection::West: return "w-resize";
  }
  return "default";
}

namespace {

using State = NativeWindow::State;

// The edge under the root-coordinate point, against the window's area on screen.
std::optional<ResizeDirection> edge_at(GtkWindow* window, double x_root, double y_root) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk_window) return std::nullopt;
  int left = 0, top = 0;
  // The origin is in root coordinates, like x_root and y_root, so the two can be compared
  // whichever GDK window the event came from.
  gdk_window_get_origin(gdk_window, &left, &top);
  double right = left + gdk_window_get_width(gdk_window);
  double bottom = top + gdk_window_get_height(gdk_window);
  return hit_test_edges(left, top, right, bottom, x_root, y_root,
                        resize_border(gtk_widget_get_scale_factor(GTK_WIDGET(window))));
}

gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
  auto& state = *static_cast<State*>(data);
  GtkWindow* window = GTK_WINDOW(widget);
  bool applies = !gtk_window_get_decorated(window) && gtk_window_get_resizable(window) && !state.maximized &&
                 !state.fullscreen_state;
  // When resizing does not apply, the edge is empty, so a resize cursor left from before goes back
  // to the default on the next motion.
  std::optional<ResizeDirection> edge = applies ? edge_at(window, event->x_root, event->y_root) : std::nullopt;
  // Only a change is applied: a cursor the page chose stays until the pointer reaches an edge.
  if (edge == state.hovered_edge) return FALSE;
  // Stored before the cursor is set, so further motion along the same edge returns early above.
  state.hovered_edge = edge;
  apply_named_cursor(window, edge ? resize_cursor_name(*edge) : "default");
  // Motion is not consumed, so other handlers still receive it.
  return FALSE;
}

gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto& state = *static_cast<State*>(data);
  GtkWindow* window = GTK_WINDOW(widget);
  // A double click also sends GDK_2BUTTON_PRESS; only the plain press may start a drag.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return FALSE;
  // Under Wayland a decorated window passes this check as well.
  bool undecorated = !gtk_window_get_decorated(window) || is_wayland_display(gtk_widget_get_display(widget));
  if (!undecorated || !gtk_window_get_resizable(window) || state.maximized) return FALSE;
  auto edge = edge_at(window, event->x_root, event->y_root);
  if (!edge) return FALSE;  // off the edges the click goes on
  gtk_window_begin_resize_drag(window, to_gdk_edge(*edge), 1, static_cast<int>(event->x_root),
                               static_cast<int>(event->y_root), event->time);
  // Stops the press here, since the drag has taken it over.
  return TRUE;
}

}  // namespace

// The handlers receive the address of the state, so it must stay in place while they are
// connected; the connections are kept in that same state.
void connect_edge_resizing(State& state) {
  gpointer window = state.window.get();
  state.connections.push_back(glib::connect(window, "motion-notify-event", G_CALLBACK((glib::guarded_callback<"motion-notify-event", &on_motion>)), &state));
  state.connections.push_back(glib::connect(window, "button-press-event", G_CALLBACK((glib::guarded_callback<"button-press-event", &on_button_press>)), &state));
}

}  // namespace veloro::runtime
