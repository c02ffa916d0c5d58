#pragma once
// A native top-level window on GTK 3. Main thread only.
//
// Getters read GTK or the state cached from GTK's signals; most setters go
// through the window-request queue and take effect on the next main-context
// iteration, so a getter right after a setter still sees the old value.
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/geometry.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/glib/signal_connection.hpp"
#include "runtime/runtime_error.hpp"
#include "runtime/window/window_attributes.hpp"
#include "runtime/window_store.hpp"

namespace veloro::runtime {

struct RuntimeContext;

struct RawWindowHandle {
  enum class Kind { X11, Wayland } kind;
  unsigned long xid = 0;       // X11 window id
  void* wl_surface = nullptr;  // Wayland surface
  void* display = nullptr;     // Display* or wl_display*
};

class NativeWindow {
 public:
  // Builds the window (monitor choice, clamping, centring, ...) and queues its event wiring.
  static RuntimeResult<std::shared_ptr<NativeWindow>> create(RuntimeContext& context, WindowId id,
                                                            const WindowAttributes& attributes);
  // Destroys the GTK window; GTK's "destroy" then queues Destroyed.
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  // Borrowed: the window owns both for as long as it lives.
  GtkWindow* gtk_window() const;
  GtkBox* default_box() const;
  unsigned native_id() const;
  WindowId id() const;

  // Getters.
  int scale_factor() const;
  PhysicalPosition inner_position() const;
  PhysicalPosition outer_position() const;
  PhysicalSize inner_size() const;
  PhysicalSize outer_size() const;
  bool is_fullscreen() const;
  bool is_minimized() const;
  bool is_maximized() const;
  bool is_focused() const;
  bool is_decorated() const;
  bool is_resizable() const;
  bool is_maximizable() const;
  bool is_minimizable() const;
  bool is_closable() const;
  bool is_visible() const;
  std::string title() const;
  std::optional<Monitor> current_monitor() const;
  std::optional<Monitor> primary_monitor() const;
  std::optional<Monitor> monitor_from_point(double x, double y) const;
  std::vector<Monitor> available_monitors() const;
  RuntimeResult<RawWindowHandle> raw_window_handle() const;
  Theme theme() const;
  // A window created before the desktop's scheme was known takes it as its
  // stored theme once it is; whether it did (it had none).
  bool follow_desktop_theme(Theme theme);
  bool is_enabled() const;
  bool is_always_on_top() const;

  // Setters.
  void center();
  void request_user_attention(std::optional<UserAttentionType> kind);
  void set_enabled(bool enabled);
  void set_resizable(bool resizable);
  void set_maximizable(bool maximizable);
  void set_minimizable(bool minimizable);
  void set_closable(bool closable);
  void set_title(std::string title);
  void maximize();
  void unmaximize();
  void minimize();
  void unminimize();
  void show();
  void hide();
  void set_decorations(bool decorations);
  void set_shadow(bool shadow);
  void set_always_on_bottom(bool on_bottom);
  void set_always_on_top(bool on_top);
  void set_visible_on_all_workspaces(bool visible);
  void set_content_protected(bool protect);
  void set_size(Size size);
  void set_min_size(std::optional<Size> size);
  void set_max_size(std::optional<Size> size);
  void set_size_constraints(SizeConstraints constraints);
  void set_position(Position position);
  void set_fullscreen(bool fullscreen);
  void set_focus();
  void set_focusable(bool focusable);
  void set_icon(Icon icon);
  void set_skip_taskbar(bool skip);
  void set_cursor_grab(bool grab);
  void set_cursor_visible(bool visible);
  void set_cursor_icon(CursorIcon icon);
  void set_cursor_position(Position position);
  void set_ignore_cursor_events(bool ignore);
  void set_badge_count(std::optional<int64_t> count, std::optional<std::string> desktop_filename);
  void set_badge_label(std::optional<std::string> label);
  void set_overlay_icon();
  void set_progress_bar(ProgressBarState state);
  void set_title_bar_style();
  void set_traffic_light_position();
  void set_theme(std::optional<Theme> theme);
  void set_background_color(std::optional<Rgba> color);
  void drag_window();
  void resize_drag_window(ResizeDirection direction);
  void request_redraw();

  struct State;  // runtime/window/native_window_state.hpp

 private:
  explicit NativeWindow(std::shared_ptr<State> state);
  // Shared so that queued requests can hold it weakly and find it gone.
  std::shared_ptr<State> state_;
};

}  // namespace veloro::runtime
