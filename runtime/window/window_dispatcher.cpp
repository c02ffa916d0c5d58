/*
 * Turns calls on a window handle into messages for the main thread, where they run against the
 * native window found by its id. Getters go through `read`, which hands back a reply, while
 * setters and actions go through `act`, which reports only whether the message could be sent.
 * `close` and `destroy` skip both and push their own message straight onto the context's queue.
 * The handle keeps just the runtime handle and the id, so it neither owns the window nor keeps it
 * alive.
 */
#include "runtime/window/window_dispatcher.hpp"

namespace veloro::runtime {

WindowDispatcher RuntimeHandle::window(WindowId id) const { return WindowDispatcher(*this, id); }

RuntimeResult<uint32_t> WindowDispatcher::add_event_listener(WindowEventCallback callback) const {
  // Taken on the calling thread, before the message is sent, so the id can be returned without
  // waiting for the main thread. `fetch_add` yields the old value: with the counter at 7 this
  // listener gets 7 and the next one 8, even when threads race. The counter belongs to the
  // context, so windows share one sequence.
  uint32_t listener_id = handle_.context().next_window_listener_id.fetch_add(1);
  // The lambda is `mutable` so that the callback can be moved on into the record. If the window
  // does not exist, the lambda is not run: the caller still gets an id, but the callback is
  // dropped.
  auto sent = handle_.send(message::Window{
      id_, [listener_id, callback = std::move(callback)](WindowRecord& record) mutable {
        std::lock_guard lock(record.listeners->mutex);
        record.listeners->listeners.emplace(listener_id, std::move(callback));
      }});
  // A failed send leaves a gap in the ids; the number is not handed out again.
  if (!sent) return std::unexpected(sent.error());
  return listener_id;
}

// Getters.
#define VELORO_WINDOW_GETTER(type, name) \
  RuntimeResult<type> WindowDispatcher::name() const { \
    return read<type>([](NativeWindow& window) { return window.name(); }); \
  }

// The name serves both as the method here and as the one called on NativeWindow, so the two must
// match.
VELORO_WINDOW_GETTER(PhysicalPosition, inner_position)
VELORO_WINDOW_GETTER(PhysicalPosition, outer_position)
VELORO_WINDOW_GETTER(PhysicalSize, inner_size)
VELORO_WINDOW_GETTER(PhysicalSize, outer_size)
VELORO_WINDOW_GETTER(bool, is_fullscreen)
VELORO_WINDOW_GETTER(bool, is_minimized)
VELORO_WINDOW_GETTER(bool, is_maximized)
VELORO_WINDOW_GETTER(bool, is_focused)
VELORO_WINDOW_GETTER(bool, is_decorated)
VELORO_WINDOW_GETTER(bool, is_resizable)
VELORO_WINDOW_GETTER(bool, is_maximizable)
VELORO_WINDOW_GETTER(bool, is_minimizable)
VELORO_WINDOW_GETTER(bool, is_closable)
VELORO_WINDOW_GETTER(bool, is_visible)
VELORO_WINDOW_GETTER(std::string, title)
VELORO_WINDOW_GETTER(std::optional<Monitor>, current_monitor)
VELORO_WINDOW_GETTER(std::optional<Monitor>, primary_monitor)
VELORO_WINDOW_GETTER(std::vector<Monitor>, available_monitors)
VELORO_WINDOW_GETTER(Theme, theme)
VELORO_WINDOW_GETTER(bool, is_enabled)
VELORO_WINDOW_GETTER(bool, is_always_on_top)
#undef VELORO_WINDOW_GETTER

RuntimeResult<double> WindowDispatcher::scale_factor() const {
  return read<double>([](NativeWindow& window) { return static_cast<double>(window.scale_factor()); });
}

RuntimeResult<std::optional<Monitor>> WindowDispatcher::monitor_from_point(double x, double y) const {
  // The coordinates are captured by value, since the lambda may run on another thread.
  return read<std::optional<Monitor>>([x, y](NativeWindow& window) { return window.monitor_from_point(x, y); });
}

RuntimeResult<glib::GObjectPtr<GtkWindow>> WindowDispatcher::gtk_window() const {
  // The reference is taken on the main thread, before the reply is sent, so the object outlives a
  // window destroyed while the answer is on its way.
  return read<glib::GObjectPtr<GtkWindow>>(
      [](NativeWindow& window) { return glib::GObjectPtr<GtkWindow>::retain(window.gtk_window()); });
}

RuntimeResult<glib::GObjectPtr<GtkBox>> WindowDispatcher::default_vbox() const {
  return read<glib::GObjectPtr<GtkBox>>(
      [](NativeWindow& window) { return glib::GObjectPtr<GtkBox>::retain(window.default_box()); });
}

RuntimeResult<RawWindowHandle> WindowDispatcher::raw_window_handle() const {
  // Two results are nested: the outer one fails when no answer came, the inner one when the window
  // itself could not give a handle. They are flattened into one for the caller.
  auto answer = read<RuntimeResult<RawWindowHandle>>([](NativeWindow& window) { return window.raw_window_handle(); });
  if (!answer) return std::unexpected(answer.error());
  return *answer;
}

// Setters and actions.
#define VELORO_WINDOW_ACTION(name) \
  RuntimeResult<void> WindowDispatcher::name() const { \
    return act([](NativeWindow& window) { window.name(); }); \
  }
// The value is moved twice, into the closure and then into the window's method, hence `mutable`. A
// type with a bare comma, such as a two-parameter template, would be split into extra macro
// arguments.
#define VELORO_WINDOW_SETTER(name, type) \
  RuntimeResult<void> WindowDispatcher::name(type value) const { \
    return act([value = std::move(value)](NativeWindow& window) mutable { window.name(std::move(value)); }); \
  }

// Success from another thread means queued, not yet applied, and anything the window's method
// returns is discarded.
VELORO_WINDOW_ACTION(center)
VELORO_WINDOW_SETTER(request_user_attention, std::optional<UserAttentionType>)
VELORO_WINDOW_SETTER(set_enabled, bool)
VELORO_WINDOW_SETTER(set_resizable, bool)
VELORO_WINDOW_SETTER(set_maximizable, bool)
VELORO_WINDOW_SETTER(set_minimizable, bool)
VELORO_WINDOW_SETTER(set_closable, bool)
VELORO_WINDOW_SETTER(set_title, std::string)
VELORO_WINDOW_ACTION(maximize)
VELORO_WINDOW_ACTION(unmaximize)
VELORO_WINDOW_ACTION(minimize)
VELORO_WINDOW_ACTION(unminimize)
VELORO_WINDOW_ACTION(show)
VELORO_WINDOW_ACTION(hide)
VELORO_WINDOW_SETTER(set_decorations, bool)
VELORO_WINDOW_SETTER(set_shadow, bool)
VELORO_WINDOW_SETTER(set_always_on_bottom, bool)
VELORO_WINDOW_SETTER(set_always_on_top, bool)
VELORO_WINDOW_SETTER(set_visible_on_all_workspaces, bool)
VELORO_WINDOW_SETTER(set_content_protected, bool)
VELORO_WINDOW_SETTER(set_size, Size)
VELORO_WINDOW_SETTER(set_min_size, std::optional<Size>)
VELORO_WINDOW_SETTER(set_max_size, std::optional<Size>)
VELORO_WINDOW_SETTER(set_size_constraints, SizeConstraints)
VELORO_WINDOW_SETTER(set_position, Position)
VELORO_WINDOW_SETTER(set_fullscreen, bool)
VELORO_WINDOW_ACTION(set_focus)
VELORO_WINDOW_SETTER(set_focusable, bool)
VELORO_WINDOW_SETTER(set_icon, Icon)
VELORO_WINDOW_SETTER(set_skip_taskbar, bool)
VELORO_WINDOW_SETTER(set_cursor_grab, bool)
VELORO_WINDOW_SETTER(set_cursor_visible, bool)
VELORO_WINDOW_SETTER(set_cursor_icon, CursorIcon)
VELORO_WINDOW_SETTER(set_cursor_position, Position)
VELORO_WINDOW_SETTER(set_ignore_cursor_events, bool)
VELORO_WINDOW_SETTER(set_badge_label, std::optional<std::string>)
VELORO_WINDOW_ACTION(set_overlay_icon)
VELORO_WINDOW_SETTER(set_progress_bar, ProgressBarState)
VELORO_WINDOW_ACTION(set_title_bar_style)
VELORO_WINDOW_ACTION(set_traffic_light_position)
VELORO_WINDOW_SETTER(set_theme, std::optional<Theme>)
VELORO_WINDOW_SETTER(set_background_color, std::optional<Rgba>)
VELORO_WINDOW_ACTION(drag_window)
VELORO_WINDOW_SETTER(resize_drag_window, ResizeDirection)
VELORO_WINDOW_ACTION(request_redraw)
#undef VELORO_WINDOW_ACTION
#undef VELORO_WINDOW_SETTER

RuntimeResult<void> WindowDispatcher::set_badge_count(std::optional<int64_t> count,
                                                      std::optional<std::string> desktop_filename) const {
  // Written out because the setter macro takes a single value.
  return act([count, desktop_filename = std::move(desktop_filename)](NativeWindow& window) mutable {
    window.set_badge_count(count, std::move(desktop_filename));
  });
}

RuntimeResult<void> WindowDispatcher::close() const {
  // A true result from `push` means the queue refused the message.
  if (handle_.context().queue.push(Message(message::CloseWindow{id_}))) {
    return std::unexpected(errors::send_message());
  }
  return {};
}

RuntimeResult<void> WindowDispatcher::destroy() const {
  // Pushed even when called on the main thread, so the window is not released during this call.
  if (handle_.context().queue.push(Message(message::DestroyWindow{id_}))) {
    return std::unexpected(errors::send_message());
  }
  return {};
}

}  // namespace veloro::runtime
