// A native window's setters. Most go through the window-request queue: the
// change is applied on the next main-context iteration, against the GTK
// window looked up again by its id, and is dropped if the window has gone by
// then. Values that depend on the window's current state (scale, position)
// are read here, when the change is asked for.
#include <algorithm>
#include <climits>
#include <cmath>

#include "runtime/runtime_context.hpp"
#include "runtime/theme/app_theme.hpp"
#include "runtime/window/background_color.hpp"
#include "runtime/window/cursors.hpp"
#include "runtime/window/edge_resize.hpp"
#include "runtime/window/geometry_hints.hpp"
#include "runtime/window/maximize.hpp"
#include "runtime/desktop/monitors.hpp"
#include "runtime/window/native_window_state.hpp"
#include "runtime/desktop/pointer.hpp"
#include "runtime/desktop/unity_launcher.hpp"
#include "runtime/window/window_icon.hpp"
#include "runtime/window/window_requests.hpp"

namespace veloro::runtime {

namespace {

// GTK needs a size of at least 1, so 0.4 rounds to 0 and is raised to 1, while 799.5 becomes 800.
// The clamp comes before the cast because converting an out-of-range double to int is undefined.
int to_gtk_length(double logical) { return static_cast<int>(std::clamp<double>(std::round(logical), 1, INT_MAX)); }
// Negative values are kept, since a point can lie left of or above the origin: -10.5 rounds to
// -11.
int to_gtk_coordinate(double logical) {
  return static_cast<int>(std::clamp<double>(std::round(logical), INT_MIN, INT_MAX));
}

// One side of a Size as a constraint side, keeping its unit.
std::pair<PixelUnit, PixelUnit> sides(const Size& size) {
  if (auto* physical = std::get_if<PhysicalSize>(&size)) return {physical->width, physical->height};
  const auto& logical = std::get<LogicalSize>(size);
  return {logical.width, logical.height};
}

// Copies the limits as they are now, so the request never touches the state. Setting a minimum and
// then a maximum queues two requests, the second carrying both limits.
void queue_geometry_hints(const NativeWindow::State& state) {
  SizeConstraints constraints = state.constraints;
  queue_request(state, [constraints](GtkWindow* window) { apply_geometry_hints(window, constraints); });
}

// Starts a move or resize drag from where the pointer is, with the primary button.
// The request reaches the main thread after a round trip through the page,
// so a quick click may be over by then: a drag begun with the button already
// up would leave the window manager moving the window with the pointer until
// the next click. Such a late request is dropped.
template <class Begin>
void begin_pointer_drag(GtkWindow* window, Begin begin) {
  GdkDevice* pointer = default_pointer(gtk_widget_get_display(GTK_WIDGET(window)));
  // A display can be without a pointer device; then there is nothing to drag with.
  if (!pointer) return;
  GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(GTK_WIDGET(window)));
  GdkModifierType buttons = GdkModifierType(0);
  // Only the button mask is wanted here, so the coordinates are passed as null. Any window would
  // report the same buttons; the root window exists even if this one is not realized.
  gdk_window_get_device_position(root, pointer, nullptr, nullptr, &buttons);
  if (!(buttons & GDK_BUTTON1_MASK)) return;
  int x = 0, y = 0;
  // These are root-window coordinates, which GTK's begin-drag calls expect.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  begin(x, y);
}

}  // namespace

// Works from the cached outer size, so a set_size asked for just before is not counted yet.
// Without a known monitor the window stays where it is.
void NativeWindow::center() {
  auto monitor = current_monitor();
  if (!monitor) return;
  PhysicalSize outer = outer_size();
  // The subtraction is signed and 64 bits wide, because a window larger than the work area would
  // make an unsigned one wrap. Origin 1920, area 1920 and size 800 give 1920 + 560 = 2480; origin
  // 0, area 1920 and size 2000 give -40, so the window overhangs both sides equally.
  auto axis = [](int32_t origin, uint32_t area, uint32_t size) {
    return static_cast<int32_t>(origin + (int64_t{area} - int64_t{size}) / 2);
  };
  set_position(PhysicalPosition{axis(monitor->work_area_position.x, monitor->work_area_size.width, outer.width),
                                axis(monitor->work_area_position.y, monitor->work_area_size.height, outer.height)});
}

// GTK has a single urgency flag, so either kind of attention sets it and an absent kind clears it.
void NativeWindow::request_user_attention(std::optional<UserAttentionType> kind) {
  bool urgent = kind.has_value();
  queue_request(*state_, [urgent](GtkWindow* window) { gtk_window_set_urgency_hint(window, urgent); });
}

// Applied at once rather than queued, so is_enabled() sees the change right away.
void NativeWindow::set_enabled(bool enabled) { gtk_widget_set_sensitive(GTK_WIDGET(gtk_window()), enabled); }

void NativeWindow::set_resizable(bool resizable) {
  queue_request(*state_, [resizable](GtkWindow* window) { gtk_window_set_resizable(window, resizable); });
}

// GTK offers no per-window switch for these; the request still succeeds.
void NativeWindow::set_maximizable(bool) {}
void NativeWindow::set_minimizable(bool) {}

void NativeWindow::set_closable(bool closable) {
  queue_request(*state_, [closable](GtkWindow* window) { gtk_window_set_deletable(window, closable); });
}

// The closure owns the string, which keeps c_str() valid until the request runs; GTK then makes
// its own copy.
void NativeWindow::set_title(std::string title) {
  queue_request(*state_, [title = std::move(title)](GtkWindow* window) { gtk_window_set_title(window, title.c_str()); });
}

// With no flag given, the steps put back the resizable flag found when the first of them runs, not
// the one in force at this call.
void NativeWindow::maximize() {
  queue_request(*state_, [](GtkWindow* window) {
    maximize_in_steps(window, kMaximizeRequestPriority, std::nullopt);
  });
}

// GTK's own functions already have the signature of a request, so here and in the next two setters
// no lambda is needed.
void NativeWindow::unmaximize() { queue_request(*state_, gtk_window_unmaximize); }
void NativeWindow::minimize() { queue_request(*state_, gtk_window_iconify); }
void NativeWindow::unminimize() { queue_request(*state_, gtk_window_deiconify); }
void NativeWindow::show() {
  // This also shows the child widgets, which GTK creates hidden; showing the window alone could
  // leave it empty.
  queue_request(*state_, [](GtkWindow* window) { gtk_widget_show_all(GTK_WIDGET(window)); });
}
void NativeWindow::hide() {
  // Only the window is hidden; the children keep their own visible flags.
  queue_request(*state_, [](GtkWindow* window) { gtk_widget_hide(GTK_WIDGET(window)); });
}

void NativeWindow::set_decorations(bool decorations) {
  queue_request(*state_, [decorations](GtkWindow* window) { gtk_window_set_decorated(window, decorations); });
}

void NativeWindow::set_shadow(bool) {}

void NativeWindow::set_always_on_bottom(bool on_bottom) {
  // Only turning "below" on cancels a recorded "above"; turning it off leaves that answer as it
  // was.
  if (on_bottom) state_->above_requested = false;  // GDK drops "above" when it keeps a window below
  queue_request(*state_, [on_bottom](GtkWindow* window) { gtk_window_set_keep_below(window, on_bottom); });
}

void NativeWindow::set_always_on_top(bool on_top) {
  // Recorded before the request is queued, so is_always_on_top() gives the new value at once.
  state_->above_requested = on_top;
  queue_request(*state_, [on_top](GtkWindow* window) { gtk_window_set_keep_above(window, on_top); });
}

void NativeWindow::set_visible_on_all_workspaces(bool visible) {
  queue_request(*state_, [visible](GtkWindow* window) {
    if (visible) {
      gtk_window_stick(window);
    } else {
      gtk_window_unstick(window);
    }
  });
}

void NativeWindow::set_content_protected(bool) {}

void NativeWindow::set_size(Size size) {
  // Converted with the scale factor of this moment: a physical 1600 by 1200 at scale 2 asks GTK
  // for 800 by 600. A scale change before the request runs does not alter it.
  LogicalSize logical = to_logical(size, state_->scale_factor);
  queue_request(*state_, [logical](GtkWindow* window) {
    gtk_window_resize(window, to_gtk_length(logical.width), to_gtk_length(logical.height));
  });
}

// Replaces both minimum sides and leaves the maximum alone. Without a size both minimums are
// cleared, and the hints are still queued so that GTK drops the old limit.
void NativeWindow::set_min_size(std::optional<Size> size) {
  auto& c = state_->constraints;
  c.min_width.reset();
  c.min_height.reset();
  if (size) std::tie(c.min_width, c.min_height) = sides(*size);
  queue_geometry_hints(*state_);
}

// The counterpart of set_min_size: the minimum sides stay as they are.
void NativeWindow::set_max_size(std::optional<Size> size) {
  auto& c = state_->constraints;
  c.max_width.reset();
  c.max_height.reset();
  if (size) std::tie(c.max_width, c.max_height) = sides(*size);
  queue_geometry_hints(*state_);
}

void NativeWindow::set_size_constraints(SizeConstraints constraints) {
  // Replaces the whole set, so limits from earlier set_min_size or set_max_size calls do not
  // survive unless they are repeated here.
  state_->constraints = std::move(constraints);
  queue_geometry_hints(*state_);
}

void NativeWindow::set_position(Position position) {
  LogicalPosition logical = to_logical(position, state_->scale_factor);
  queue_request(*state_, [logical](GtkWindow* window) {
    // Wayland gives clients no way to place their top-level windows, so there the move has no
    // effect.
    gtk_window_move(window, to_gtk_coordinate(logical.x), to_gtk_coordinate(logical.y));
  });
}

void NativeWindow::set_fullscreen(bool fullscreen) {
  // Recorded at once, so is_fullscreen() already answers with the request. The 0 is only a filler,
  // as the monitor index matters for OnMonitor alone.
  state_->fullscreen = {fullscreen ? FullscreenRequest::Kind::Current : FullscreenRequest::Kind::None, 0};
  queue_request(*state_, fullscreen ? gtk_window_fullscreen : gtk_window_unfullscreen);
}

// The checks below look at the window now, not when the request runs. Directly after a queued
// show() the window still counts as hidden, and no focus request is made.
void NativeWindow::set_focus() {
  // Presenting would also restore a minimized window or show a hidden one.
  if (is_minimized() || !is_visible()) return;
  // Time 0 is GDK_CURRENT_TIME: no user event's timestamp is at hand here.
  queue_request(*state_, [](GtkWindow* window) { gtk_window_present_with_time(window, 0); });
}

// Set directly on the GTK window, without the queue.
void NativeWindow::set_focusable(bool focusable) { gtk_window_set_accept_focus(gtk_window(), focusable); }

void NativeWindow::set_icon(Icon icon) {
  queue_request(*state_, [icon = std::move(icon)](GtkWindow* window) {
    // The pixbuf is built only when the request runs. GTK takes its own reference, so the local
    // one may end with the lambda.
    auto pixbuf = pixbuf_from_icon(icon);
    gtk_window_set_icon(window, pixbuf.get());
  });
}

void NativeWindow::set_skip_taskbar(bool skip) {
  queue_request(*state_, [skip](GtkWindow* window) {
    gtk_window_set_skip_taskbar_hint(window, skip);
    // The pager is the workspace switcher, which has a hint of its own; with the taskbar hint
    // alone the window could still appear there.
    gtk_window_set_skip_pager_hint(window, skip);
  });
}

void NativeWindow::set_cursor_grab(bool) {}

void NativeWindow::set_cursor_visible(bool visible) {
  // Showing again gives the default cursor, not the icon chosen before hiding.
  queue_request(*state_, [visible](GtkWindow* window) {
    if (visible) {
      apply_named_cursor(window, "default");
    } else {
      apply_blank_cursor(window);
    }
  });
}

void NativeWindow::set_cursor_icon(CursorIcon icon) {
  queue_request(*state_, [icon](GtkWindow* window) { apply_named_cursor(window, cursor_name(icon)); });
}

void NativeWindow::set_cursor_position(Position position) {
  LogicalPosition target = to_logical(position, state_->scale_factor);
  PhysicalPosition offset = inner_position();
  double x = target.x + offset.x, y = target.y + offset.y;
  queue_request(*state_, [x, y](GtkWindow* window) {
    GtkWidget* widget = GTK_WIDGET(window);
    if (GdkDevice* pointer = default_pointer(gtk_widget_get_display(widget))) {
      gdk_device_warp(pointer, gtk_widget_get_screen(widget), to_gtk_coordinate(x), to_gtk_coordinate(y));
    }
  });
}

void NativeWindow::set_ignore_cursor_events(bool ignore) {
  queue_request(*state_, [ignore](GtkWindow* window) {
    GtkWidget* widget = GTK_WIDGET(window);
    if (!ignore) {
      // A null region removes the input shape, so the whole window takes input again.
      gtk_widget_input_shape_combine_region(widget, nullptr);
      return;
    }
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    // The shape belongs to the GDK window, which does not exist until the widget is realized;
    // before that the request does nothing.
    if (!gdk_window) return;
    // Input is limited to the single pixel at the top left corner; events anywhere else go to
    // whatever lies beneath the window.
    cairo_rectangle_int_t pixel{0, 0, 1, 1};
    cairo_region_t* region = cairo_region_create_rectangle(&pixel);
    gdk_window_input_shape_combine_region(gdk_window, region, 0, 0);
    // GDK keeps its own copy of the region, so this one must be released here.
    cairo_region_destroy(region);
  });
}

void NativeWindow::set_badge_count(std::optional<int64_t> count, std::optional<std::string> desktop_filename) {
  // The badge belongs to the application's launcher entry, not to a window, so the request is
  // global and ignores its window argument. The lambda is mutable because it moves the file name
  // out of its capture, which makes it good for one run only.
  state_->context->requests->push_global([count, desktop_filename = std::move(desktop_filename)](GtkWindow*) mutable {
    set_launcher_badge(count, std::move(desktop_filename));
  });
}

void NativeWindow::set_badge_label(std::optional<std::string>) {}
void NativeWindow::set_overlay_icon() {}

void NativeWindow::set_progress_bar(ProgressBarState progress) {
  // Global for the same reason as the badge: there is one launcher entry, whichever window reports
  // progress.
  state_->context->requests->push_global(
      [progress = std::move(progress)](GtkWindow*) { set_launcher_progress(progress); });
}

void NativeWindow::set_title_bar_style() {}
void NativeWindow::set_traffic_light_position() {}

void NativeWindow::set_theme(std::optional<Theme> theme) {
  // Stored at once, so theme() answers with it before the request has run. An absent theme makes
  // theme() fall back to the desktop's.
  state_->theme = theme;
  // The request captures the context, which outlives every window, rather than the state, which
  // may be gone by then.
  RuntimeContext* context = state_->context;
  context->requests->push_global([context, theme](GtkWindow*) { apply_app_theme(*context, theme); });
}

void NativeWindow::set_background_color(std::optional<Rgba> color) {
  queue_request(*state_, [color](GtkWindow* window) {
    apply_background_color(window, color);
    gtk_widget_queue_draw(GTK_WIDGET(window));  // transparent windows paint it themselves
  });
}

void NativeWindow::drag_window() {
  queue_request(*state_, [](GtkWindow* window) {
    // Button 1 is the one begin_pointer_drag has just checked. Capturing by reference is fine
    // because the callback runs before that call returns.
    begin_pointer_drag(window, [&](int x, int y) { gtk_window_begin_move_drag(window, 1, x, y, 0); });
  });
}

void NativeWindow::resize_drag_window(ResizeDirection direction) {
  queue_request(*state_, [direction](GtkWindow* window) {
    begin_pointer_drag(window, [&](int x, int y) {
      gtk_window_begin_resize_drag(window, to_gdk_edge(direction), 1, x, y, 0);
    });
  });
}

// Goes to the context's redraw list instead of the request queue, under the runtime's window id
// and not GTK's. Repeated calls add the id again each time.
void NativeWindow::request_redraw() { state_->context->redraw_requests.push_back(state_->id); }

}  // namespace veloro::runtime
