// The cached geometry and state of a native window, kept up to date from
// GTK's signals. Getters read this cache, so they answer without a round
// trip to the window manager and, right after a change is requested, still
// report the state before it.
#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/window/client_decorations.hpp"
#include "runtime/window/geometry_hints.hpp"
#include "runtime/window/native_window_state.hpp"

namespace veloro::runtime {

namespace {

using State = NativeWindow::State;

void read_frame(State& state, GdkWindow* gdk_window) {
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk_window, &frame);
  state.outer_position = {frame.x, frame.y};
  state.outer_size = {frame.width, frame.height};
}

// A window that decorates itself reports its whole surface, header bar and
// shadows included; its inner size is the content below the header bar,
// and its size limits are kept around decorations that changed (the
// shadows appear once it is mapped and go when it is maximized).
void read_self_decorated_size(State& state, GtkWindow* window) {
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  state.inner_size = {width, height};
  DecorationExtent decorations = client_decoration_extent(window);
  if (decorations == state.hinted_decorations) return;
  state.hinted_decorations = decorations;
  apply_geometry_hints(window, state.constraints);
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  auto& state = *static_cast<State*>(data);
  state.inner_position = {event->x, event->y};
  state.inner_size = {event->width, event->height};
  if (gtk_window_get_titlebar(GTK_WINDOW(widget))) read_self_decorated_size(state, GTK_WINDOW(widget));
  if (GdkWindow* gdk_window = gtk_widget_get_window(widget)) read_frame(state, gdk_window);
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& state = *static_cast<State*>(data);
  GdkWindowState now = event->new_window_state;
  state.maximized = (now & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  state.minimized = (now & GDK_WINDOW_STATE_ICONIFIED) != 0;
  state.above = (now & GDK_WINDOW_STATE_ABOVE) != 0;
  return FALSE;
}

void on_scale_factor(GObject* object, GParamSpec*, gpointer data) {
  static_cast<State*>(data)->scale_factor = gtk_widget_get_scale_factor(GTK_WIDGET(object));
}

}  // namespace

void read_initial_geometry(State& state) {
  GtkWindow* window = state.window.get();
  state.scale_factor = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(window, &x, &y);
  gtk_window_get_size(window, &width, &height);
  state.inner_position = {x, y};
  state.inner_size = {width, height};
  state.outer_size = {width, height};
  state.outer_position = {x, y};
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window))) {
    gdk_window_get_root_origin(gdk_window, &x, &y);
    state.outer_position = {x, y};
  }
}

void connect_cache_updaters(State& state) {
  gpointer window = state.window.get();
  state.connections.push_back(glib::connect(window, "configure-event", G_CALLBACK((glib::guarded_callback<"configure-event", &on_configure>)), &state));
  state.connections.push_back(glib::connect(window, "window-state-event", G_CALLBACK((glib::guarded_callback<"window-state-event", &on_window_state>)), &state));
  state.connections.push_back(glib::connect(window, "notify::scale-factor", G_CALLBACK((glib::guarded_callback<"notify::scale-factor", &on_scale_factor>)), &state));
}

}  // namespace veloro::runtime
