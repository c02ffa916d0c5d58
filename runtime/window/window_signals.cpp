// From GTK signals to the runtime's event queue. Handlers only queue events
// tagged with the window's native id; the loop turns them into window events
// in queue order, so no run-event callback is ever called from inside GTK.
#include <algorithm>
#include <cstdint>

#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/runtime_context.hpp"
#include "runtime/window/background_color.hpp"
#include "runtime/window/native_window_state.hpp"

namespace veloro::runtime {

namespace {

using State = NativeWindow::State;

// The user data of the handlers the GTK window owns itself: they outlive the
// NativeWindow (the "destroy" notification is sent while it is being torn
// down), so they point only at the context, which outlives every window.
struct NativeTag {
  RuntimeContext* context;
  unsigned native_id;
};

void push(RuntimeContext& context, unsigned native_id, loop_event::NativeKind kind) {
  // After the loop has ended the queue refuses the event; nobody waits for it then.
  (void)context.queue.push(loop_event::Native{native_id, std::move(kind)});
}

void push(const State& state, loop_event::NativeKind kind) { push(*state.context, state.native_id, std::move(kind)); }

int32_t clamp_i32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

PhysicalPosition scaled(int x, int y, int scale) {
  return {clamp_i32(int64_t{x} * scale), clamp_i32(int64_t{y} * scale)};
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  // The runtime decides (close sequence): GTK must not destroy the window
  // itself, not even when the request could not be passed on.
  return glib::guard(
      "delete-event",
      [&]() -> gboolean {
        auto* tag = static_cast<NativeTag*>(data);
        push(*tag->context, tag->native_id, loop_event::NativeCloseRequested{});
        return TRUE;
      },
      [] { return gboolean(TRUE); });
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* tag = static_cast<NativeTag*>(data);
  push(*tag->context, tag->native_id, loop_event::NativeDestroyed{});
}

void free_tag(gpointer data, GClosure*) { delete static_cast<NativeTag*>(data); }

gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto& state = *static_cast<State*>(data);
  int scale = gtk_widget_get_scale_factor(widget);
  int x = 0, y = 0;
  if (GdkWindow* gdk_window = gtk_widget_get_window(widget)) gdk_window_get_root_origin(gdk_window, &x, &y);
  push(state, loop_event::NativeMoved{scaled(x, y, scale)});
  // The loop reads the new inner size from the cache, updated before this handler runs.
  push(state, loop_event::NativeResized{});
  return FALSE;
}

gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer data) {
  auto& state = *static_cast<State*>(data);
  if (!(event->changed_mask & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED))) return FALSE;
  int scale = gtk_widget_get_scale_factor(widget);
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  push(state, loop_event::NativeMoved{scaled(x, y, scale)});
  push(state, loop_event::NativeResized{});
  return FALSE;
}

gboolean on_fullscreen_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  static_cast<State*>(data)->fullscreen_state = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  push(*static_cast<State*>(data), loop_event::NativeFocused{true});
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  push(*static_cast<State*>(data), loop_event::NativeFocused{false});
  return FALSE;
}

gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  if (static_cast<State*>(data)->transparent) paint_transparent_background(widget, cr);
  return FALSE;
}

void wire(State& state) {
  GtkWidget* widget = GTK_WIDGET(state.window.get());
  gtk_widget_add_events(widget, GDK_POINTER_MOTION_MASK | GDK_BUTTON1_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                    GDK_STRUCTURE_MASK | GDK_FOCUS_CHANGE_MASK | GDK_SCROLL_MASK |
                                    GDK_TOUCH_MASK);
  auto connect = [&](const char* signal, GCallback callback) {
    state.connections.push_back(glib::connect(widget, signal, callback, &state));
  };
  connect("configure-event", G_CALLBACK((glib::guarded_callback<"configure-event", &on_configure>)));
  connect("window-state-event", G_CALLBACK((glib::guarded_callback<"window-state-event", &on_window_state>)));
  connect("window-state-event", G_CALLBACK((glib::guarded_callback<"window-state-event", &on_fullscreen_state>)));
  connect("focus-in-event", G_CALLBACK((glib::guarded_callback<"focus-in-event", &on_focus_in>)));
  connect("focus-out-event", G_CALLBACK((glib::guarded_callback<"focus-out-event", &on_focus_out>)));
  connect("draw", G_CALLBACK((glib::guarded_callback<"draw", &on_draw>)));
  connect_edge_resizing(state);
}

}  // namespace

void connect_lifecycle_signals(State& state) {
  // Connected at creation rather than with the rest of the wiring: a close
  // request or a destruction that comes before the queued wiring runs must
  // not be lost (GTK would otherwise destroy the window on its own, and the
  // runtime would never hear of it).
  gpointer window = state.window.get();
  g_signal_connect_data(window, "delete-event", G_CALLBACK(on_delete),
                        new NativeTag{state.context, state.native_id}, free_tag, GConnectFlags(0));
  g_signal_connect_data(window, "destroy", G_CALLBACK((glib::guarded_callback<"destroy", &on_destroy>)), new NativeTag{state.context, state.native_id},
                        free_tag, GConnectFlags(0));
}

void queue_event_wiring(const std::shared_ptr<State>& state) {
  std::weak_ptr<State> weak = state;
  queue_request(*state, [weak](GtkWindow*) {
    if (auto alive = weak.lock()) wire(*alive);
  });
}

}  // namespace veloro::runtime
