#pragma once
// The core's handle on one window: one operation per window message.
//
// Cloneable and usable from any thread. On the main thread an operation is
// carried out at once; from another thread it is queued, and a getter blocks
// its caller until the main thread has answered. A getter for a window that
// does not exist (or no longer does) fails with "failed to receive message
// from webview"; a setter for it succeeds and does nothing. `close` and
// `destroy` always go through the queue, because they need the run-event
// callback that only the loop holds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/geometry.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/runtime.hpp"
#include "runtime/window/native_window.hpp"

namespace veloro::runtime {

class WindowDispatcher {
 public:
  WindowDispatcher(RuntimeHandle handle, WindowId id) : handle_(std::move(handle)), id_(id) {}

  WindowId id() const { return id_; }

  // Answers `read(window)` from the main thread. The generic getter: every
  // getter below is one of these.
  template <class T, class Read>
  RuntimeResult<T> read(Read read) const {
    auto [sender, receiver] = reply_channel<T>();
    auto sent = handle_.send(message::Window{
        id_, [read = std::move(read), sender = std::move(sender)](WindowRecord& record) mutable {
          // The loop calls window tasks only while the record has its native window.
          sender.send(read(*record.window));
        }});
    if (!sent) return std::unexpected(sent.error());
    return receiver.recv();
  }

  // Carries `act(window)` out on the main thread; nothing happens when the window does not exist.
  template <class Act>
  RuntimeResult<void> act(Act act) const {
    return handle_.send(message::Window{
        id_, [act = std::move(act)](WindowRecord& record) mutable { act(*record.window); }});
  }

  // Calls `callback` on the main thread for every later event of the window.
  RuntimeResult<uint32_t> add_event_listener(WindowEventCallback callback) const;

  RuntimeResult<double> scale_factor() const;
  RuntimeResult<PhysicalPosition> inner_position() const;
  RuntimeResult<PhysicalPosition> outer_position() const;
  RuntimeResult<PhysicalSize> inner_size() const;
  RuntimeResult<PhysicalSize> outer_size() const;
  RuntimeResult<bool> is_fullscreen() const;
  RuntimeResult<bool> is_minimized() const;
  RuntimeResult<bool> is_maximized() const;
  RuntimeResult<bool> is_focused() const;
  RuntimeResult<bool> is_decorated() const;
  RuntimeResult<bool> is_resizable() const;
  RuntimeResult<bool> is_maximizable() const;
  RuntimeResult<bool> is_minimizable() const;
  RuntimeResult<bool> is_closable() const;
  RuntimeResult<bool> is_visible() const;
  RuntimeResult<std::string> title() const;
  RuntimeResult<std::optional<Monitor>> current_monitor() const;
  RuntimeResult<std::optional<Monitor>> primary_monitor() const;
  RuntimeResult<std::optional<Monitor>> monitor_from_point(double x, double y) const;
  RuntimeResult<std::vector<Monitor>> available_monitors() const;
  // New references; the objects may be used on the main thread only.
  RuntimeResult<glib::GObjectPtr<GtkWindow>> gtk_window() const;
  RuntimeResult<glib::GObjectPtr<GtkBox>> default_vbox() const;
  RuntimeResult<RawWindowHandle> raw_window_handle() const;
  RuntimeResult<Theme> theme() const;
  RuntimeResult<bool> is_enabled() const;
  RuntimeResult<bool> is_always_on_top() const;

  RuntimeResult<void> center() const;
  RuntimeResult<void> request_user_attention(std::optional<UserAttentionType> kind) const;
  RuntimeResult<void> set_enabled(bool enabled) const;
  RuntimeResult<void> set_resizable(bool resizable) const;
  RuntimeResult<void> set_maximizable(bool maximizable) const;
  RuntimeResult<void> set_minimizable(bool minimizable) const;
  RuntimeResult<void> set_closable(bool closable) const;
  RuntimeResult<void> set_title(std::string title) const;
  RuntimeResult<void> maximize() const;
  RuntimeResult<void> unmaximize() const;
  RuntimeResult<void> minimize() const;
  RuntimeResult<void> unminimize() const;
  RuntimeResult<void> show() const;
  RuntimeResult<void> hide() const;
  // Always queued: the close sequence asks listeners and the core first.
  RuntimeResult<void> close() const;
  // Always queued: releases the window without asking anyone.
  RuntimeResult<void> destroy() const;
  RuntimeResult<void> set_decorations(bool decorations) const;
  RuntimeResult<void> set_shadow(bool shadow) const;
  RuntimeResult<void> set_always_on_bottom(bool on_bottom) const;
  RuntimeResult<void> set_always_on_top(bool on_top) const;
  RuntimeResult<void> set_visible_on_all_workspaces(bool visible) const;
  RuntimeResult<void> set_content_protected(bool protect) const;
  RuntimeResult<void> set_size(Size size) const;
  RuntimeResult<void> set_min_size(std::optional<Size> size) const;
  RuntimeResult<void> set_max_size(std::optional<Size> size) const;
  RuntimeResult<void> set_size_constraints(SizeConstraints constraints) const;
  RuntimeResult<void> set_position(Position position) const;
  RuntimeResult<void> set_fullscreen(bool fullscreen) const;
  RuntimeResult<void> set_focus() const;
  RuntimeResult<void> set_focusable(bool focusable) const;
  RuntimeResult<void> set_icon(Icon icon) const;
  RuntimeResult<void> set_skip_taskbar(bool skip) const;
  RuntimeResult<void> set_cursor_grab(bool grab) const;
  RuntimeResult<void> set_cursor_visible(bool visible) const;
  RuntimeResult<void> set_cursor_icon(CursorIcon icon) const;
  RuntimeResult<void> set_cursor_position(Position position) const;
  RuntimeResult<void> set_ignore_cursor_events(bool ignore) const;
  RuntimeResult<void> set_badge_count(std::optional<int64_t> count, std::optional<std::string> desktop_filename) const;
  RuntimeResult<void> set_badge_label(std::optional<std::string> label) const;
  RuntimeResult<void> set_overlay_icon() const;
  RuntimeResult<void> set_progress_bar(ProgressBarState state) const;
  RuntimeResult<void> set_title_bar_style() const;
  RuntimeResult<void> set_traffic_light_position() const;
  RuntimeResult<void> set_theme(std::optional<Theme> theme) const;
  RuntimeResult<void> set_background_color(std::optional<Rgba> color) const;
  RuntimeResult<void> drag_window() const;
  RuntimeResult<void> resize_drag_window(ResizeDirection direction) const;
  RuntimeResult<void> request_redraw() const;

 private:
  RuntimeHandle handle_;
  WindowId id_;
};

}  // namespace veloro::runtime
