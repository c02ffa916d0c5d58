#pragma once
// What the window layer keeps per native window, shared by the files that
// implement NativeWindow. Main thread only.
#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "runtime/geometry.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/glib/signal_connection.hpp"
#include "runtime/window/client_decorations.hpp"
#include "runtime/window/native_window.hpp"
#include "runtime/window_store.hpp"

namespace veloro::runtime {

struct RuntimeContext;

// The fullscreen state last asked for. IsFullscreen answers from this, not
// from GTK, so it reflects a request before the window manager acts on it.
struct FullscreenRequest {
  enum class Kind { None, Current, OnMonitor } kind = Kind::None;
  int monitor = 0;  // index among the display's monitors, for OnMonitor
};

// GDK coordinates (logical pixels), as GTK's signals report them.
struct LogicalPoint {
  int x = 0, y = 0;
};
struct LogicalExtent {
  int width = 0, height = 0;
};

struct NativeWindow::State {
  RuntimeContext* context = nullptr;  // outlives every window
  WindowId id = 0;
  unsigned native_id = 0;  // GTK's application-window id
  glib::GObjectPtr<GtkWindow> window;
  glib::GObjectPtr<GtkBox> box;

  // Cached from "configure-event", "window-state-event" and "notify::scale-factor".
  int scale_factor = 1;
  LogicalPoint inner_position, outer_position;
  LogicalExtent inner_size, outer_size;
  bool maximized = false;
  bool minimized = false;
  bool above = false;
  bool fullscreen_state = false;  // GDK's fullscreen bit; edge resizing stays off while set

  // Requested state.
  FullscreenRequest fullscreen;
  // Keep-above as last asked for. GDK on X11 reports the "above" state only
  // for windows not yet shown, so once a change has been asked for, this is
  // what IsAlwaysOnTop answers.
  std::optional<bool> above_requested;
  std::optional<Theme> theme;
  SizeConstraints constraints;
  // The decorations the size limits were last applied around (self-decorated windows).
  DecorationExtent hinted_decorations;
  bool transparent = false;

  // The edge whose resize cursor edge resizing showed last, if any.
  std::optional<ResizeDirection> hovered_edge;

  // Handlers whose user data is this state: disconnected before the GTK
  // window is destroyed so that none of them runs against freed memory.
  std::vector<glib::SignalConnection> connections;
};

// Queues `apply` for this window on the window-request queue; it runs on a
// later main-context iteration, and not at all once the window is gone.
void queue_request(const NativeWindow::State& state, std::move_only_function<void(GtkWindow*)> apply);

// Window creation steps, each in its own file.
void connect_lifecycle_signals(NativeWindow::State& state);  // window_signals.cpp
void queue_event_wiring(const std::shared_ptr<NativeWindow::State>& state);
void read_initial_geometry(NativeWindow::State& state);  // window_cache.cpp
void connect_cache_updaters(NativeWindow::State& state);
void connect_edge_resizing(NativeWindow::State& state);  // edge_resize.cpp

}  // namespace veloro::runtime
