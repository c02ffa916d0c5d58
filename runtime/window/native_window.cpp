// A native window's lifetime and its getters. Getters read GTK or the state
// cached from GTK's signals (window_cache.cpp); they never wait for the
// window manager.
#include "runtime/window/native_window.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "runtime/runtime_context.hpp"
#include "runtime/theme/theme_watcher.hpp"
#include "runtime/desktop/monitors.hpp"
#include "runtime/window/native_window_state.hpp"
#include "runtime/window/window_requests.hpp"

namespace veloro::runtime {

namespace {

// Saturates instead of wrapping: 2147483647 at scale 2 is 4294967294, which comes back as
// 2147483647.
int32_t clamp_i32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }
// A negative value becomes 0; a plain cast would turn -5 into 4294967291.
uint32_t clamp_u32(int64_t value) { return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, UINT32_MAX)); }

// The product is formed in 64 bits, because an int product could overflow before the clamp sees
// it. The point (100, -20) at scale 2 gives (200, -40).
PhysicalPosition scaled(LogicalPoint point, int scale) {
  return {clamp_i32(int64_t{point.x} * scale), clamp_i32(int64_t{point.y} * scale)};
}

PhysicalSize scaled(LogicalExtent extent, int scale) {
  return {clamp_u32(int64_t{extent.width} * scale), clamp_u32(int64_t{extent.height} * scale)};
}

}  // namespace

// Only the id and the callable go into the queue, not the state. `apply` must therefore own
// whatever it needs, since the state may be gone by the time it runs.
void queue_request(const NativeWindow::State& state, std::move_only_function<void(GtkWindow*)> apply) {
  state.context->requests->push(state.native_id, std::move(apply));
}

NativeWindow::NativeWindow(std::shared_ptr<State> state) : state_(std::move(state)) {}

NativeWindow::~NativeWindow() {
  // Handlers that point into the state go first; the "destroy" handler owned
  // by the GTK window stays, so the runtime still hears that the window went.
  state_->connections.clear();
  // The members are destroyed only after this body, so the state still holds its window pointer
  // while GTK runs the "destroy" handlers.
  gtk_widget_destroy(GTK_WIDGET(state_->window.get()));
}

GtkWindow* NativeWindow::gtk_window() const { return state_->window.get(); }
GtkBox* NativeWindow::default_box() const { return state_->box.get(); }
unsigned NativeWindow::native_id() const { return state_->native_id; }
WindowId NativeWindow::id() const { return state_->id; }

int NativeWindow::scale_factor() const { return state_->scale_factor; }
// The cache holds logical pixels and is scaled on each read, so a new scale factor changes the
// answer even if the cached point stays the same.
PhysicalPosition NativeWindow::inner_position() const {
  return scaled(state_->inner_position, state_->scale_factor);
}
PhysicalPosition NativeWindow::outer_position() const {
  return scaled(state_->outer_position, state_->scale_factor);
}
PhysicalSize NativeWindow::inner_size() const { return scaled(state_->inner_size, state_->scale_factor); }
PhysicalSize NativeWindow::outer_size() const { return scaled(state_->outer_size, state_->scale_factor); }

// Current and OnMonitor both count as fullscreen.
bool NativeWindow::is_fullscreen() const { return state_->fullscreen.kind != FullscreenRequest::Kind::None; }
bool NativeWindow::is_minimized() const { return state_->minimized; }
bool NativeWindow::is_maximized() const { return state_->maximized; }
bool NativeWindow::is_focused() const { return gtk_window_is_active(gtk_window()); }
bool NativeWindow::is_decorated() const { return gtk_window_get_decorated(gtk_window()); }
bool NativeWindow::is_resizable() const { return gtk_window_get_resizable(gtk_window()); }
// GTK has no per-window maximize or minimize switch: both are always possible.
bool NativeWindow::is_maximizable() const { return true; }
bool NativeWindow::is_minimizable() const { return true; }
bool NativeWindow::is_closable() const { return gtk_window_get_deletable(gtk_window()); }
// A minimized window still counts as visible: GTK's flag follows show and hide, not the iconified
// state.
bool NativeWindow::is_visible() const { return gtk_widget_is_visible(GTK_WIDGET(gtk_window())); }
bool NativeWindow::is_enabled() const { return gtk_widget_is_sensitive(GTK_WIDGET(gtk_window())); }
// A recorded request wins even when it is false; the cached bit answers only until the first
// request.
bool NativeWindow::is_always_on_top() const { return state_->above_requested.value_or(state_->above); }

std::string NativeWindow::title() const {
  const char* title = gtk_window_get_title(gtk_window());
  // GTK returns null for a window without a title, and a std::string must not be built from null.
  return title ? title : "";
}

std::optional<Monitor> NativeWindow::current_monitor() const {
  GtkWidget* widget = GTK_WIDGET(gtk_window());
  return monitor_of_window(gtk_widget_get_display(widget), gtk_widget_get_window(widget));
}

std::optional<Monitor> NativeWindow::primary_monitor() const {
  // Qualified, because the plain name would find this member function instead of the free one.
  return runtime::primary_monitor(gtk_widget_get_display(GTK_WIDGET(gtk_window())));
}

// The casts drop the fraction toward zero: (1919.9, -0.5) looks up (1919, 0).
std::optional<Monitor> NativeWindow::monitor_from_point(double x, double y) const {
  return monitor_at_point(gtk_widget_get_display(GTK_WIDGET(gtk_window())), static_cast<int>(x),
                          static_cast<int>(y));
}

std::vector<Monitor> NativeWindow::available_monitors() const {
  return display_monitors(gtk_widget_get_display(GTK_WIDGET(gtk_window())));
}

// The window's own theme comes first, then the desktop's, then Light while the desktop's is
// unknown.
Theme NativeWindow::theme() const {
  if (state_->theme) return *state_->theme;
  return state_->context->theme_watcher->desktop_theme().value_or(Theme::Light);
}

// Only the first call on a window without a theme stores anything; later calls return false, even
// with another theme. After set_theme(nullopt) the window can take one again.
bool NativeWindow::follow_desktop_theme(Theme theme) {
  if (state_->theme) return false;
  state_->theme = theme;
  return true;
}

}  // namespace veloro::runtime
