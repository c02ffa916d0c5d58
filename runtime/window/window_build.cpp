// Building a native window from its attributes, in the order GTK needs:
// placement first (monitor, size limits, centring), then the window, its
// size, state and contents, and last the event wiring and the cache.
#include <algorithm>
#include <climits>
#include <cmath>

#include "runtime/main_thread_check.hpp"
#include "runtime/runtime_context.hpp"
#include "runtime/theme/app_theme.hpp"
#include "runtime/theme/theme_watcher.hpp"
#include "runtime/window/background_color.hpp"
#include "runtime/desktop/display_backend.hpp"
#include "runtime/window/geometry_hints.hpp"
#include "runtime/window/maximize.hpp"
#include "runtime/desktop/monitors.hpp"
#include "runtime/window/native_window_state.hpp"
#include "runtime/window/wayland_title_bar.hpp"
#include "runtime/window/window_icon.hpp"
#include "runtime/window/window_placement.hpp"

namespace veloro::runtime {

namespace {

using State = NativeWindow::State;

int to_gtk_length(double logical) {
  // GTK refuses sizes below 1.
  return static_cast<int>(std::clamp<double>(std::round(logical), 1, INT_MAX));
}

int to_gtk_coordinate(double logical) {
  return static_cast<int>(std::clamp<double>(std::round(logical), INT_MIN, INT_MAX));
}

// Lets a window that was shown without taking focus be focused afterwards.
gboolean accept_focus_after_first_draw(GtkWidget* widget, cairo_t*, gpointer) {
  gtk_window_set_accept_focus(GTK_WINDOW(widget), TRUE);
  gtk_window_set_focus_on_map(GTK_WINDOW(widget), TRUE);  // for later shows; the first map is past
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(accept_focus_after_first_draw), nullptr);
  return FALSE;
}

void apply_initial_theme(State& state, const WindowAttributes& attributes) {
  // An explicit theme wins; otherwise the window follows the desktop's scheme
  // as it is now, and has no stored theme when the desktop cannot tell.
  // The desktop's scheme comes from the watcher's copy: the main thread never
  // waits for the portal. Until its first answer the window has no stored
  // theme, and takes the desktop's when it comes.
  std::optional<Theme> theme = attributes.theme ? attributes.theme : state.context->theme_watcher->desktop_theme();
  if (!theme) return;
  set_app_prefers_dark_theme(*theme == Theme::Dark);
  state.theme = theme;
}

}  // namespace

RuntimeResult<std::shared_ptr<NativeWindow>> NativeWindow::create(RuntimeContext& context, WindowId id,
                                                                 const WindowAttributes& attributes) {
  check_main_thread(context, "window creation");
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !context.application) return std::unexpected(errors::create_window());
  Placement placement = place_window(attributes, display_monitors(display), primary_monitor_index(display));

  GtkWidget* widget = GTK_WIDGET(g_object_new(GTK_TYPE_APPLICATION_WINDOW,                           //
                                              "application", context.application.get(),              //
                                              "accept-focus", gboolean(attributes.focused && attributes.focusable),
                                              "transient-for", attributes.parent,                    //
                                              nullptr));
  if (!widget) return std::unexpected(errors::create_window());
  auto state = std::make_shared<State>();
  state->context = &context;
  state->id = id;
  state->window = glib::GObjectPtr<GtkWindow>::retain(GTK_WINDOW(widget));
  GtkWindow* window = state->window.get();

  if (attributes.focusable && !attributes.focused) {
    // Refusing focus until the first draw (below) alone races with the window
    // manager, which may read the hints after that draw and focus the window
    // anyway; a user time of 0 on the first map tells it not to.
    gtk_window_set_focus_on_map(window, FALSE);
  }

  if (is_wayland_display(display)) add_wayland_title_bar(window, attributes.title.c_str());

  state->native_id = gtk_application_window_get_id(GTK_APPLICATION_WINDOW(window));
  if (state->native_id == 0) {
    // Not added to the application: no event could ever be routed to it.
    gtk_widget_destroy(widget);
    return std::unexpected(errors::create_window());
  }
  connect_lifecycle_signals(*state);

  int scale = gtk_widget_get_scale_factor(widget);
  LogicalSize inner = to_logical(placement.inner_size.value_or(Size{kDefaultInnerSize}), scale);
  gtk_window_set_default_size(window, 1, 1);
  // For a window with its own title bar GTK adds the bar and the shadows to
  // this size, so it is the content's; the bar is already shown for that.
  gtk_window_resize(window, to_gtk_length(inner.width), to_gtk_length(inner.height));

  if (attributes.maximized) {
    // The window ends with the resizable flag it was asked for, maximized or not.
    maximize_in_steps(window, kMaximizeAtCreationPriority, attributes.resizable);
  } else {
    gtk_window_set_resizable(window, attributes.resizable);
  }
  gtk_window_set_deletable(window, attributes.closable);

  state->constraints = attributes.constraints;
  apply_geometry_hints(window, state->constraints);

  if (placement.position) {
    LogicalPosition position = to_logical(*placement.position, scale);
    gtk_window_move(window, to_gtk_coordinate(position.x), to_gtk_coordinate(position.y));
  }

  if (attributes.transparent) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
      gtk_widget_set_visual(widget, visual);
    }
    gtk_widget_set_app_paintable(widget, TRUE);
    state->transparent = true;
  }

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  state->box = glib::GObjectPtr<GtkBox>::retain(GTK_BOX(box));
  gtk_container_add(GTK_CONTAINER(window), box);

  gtk_window_set_title(window, attributes.title.c_str());

  if (attributes.fullscreen) {
    if (placement.fullscreen_monitor) {
      int index = static_cast<int>(*placement.fullscreen_monitor);
      gtk_window_fullscreen_on_monitor(window, gdk_screen_get_default(), index);
      state->fullscreen = {FullscreenRequest::Kind::OnMonitor, index};
    } else {
      gtk_window_fullscreen(window);
      state->fullscreen = {FullscreenRequest::Kind::Current, 0};
    }
  }

  gtk_widget_set_visible(widget, attributes.visible);
  gtk_window_set_decorated(window, attributes.decorations);
  // Recorded as requested, as the setters do: the window manager confirms
  // "above" only once the window is mapped, and a getter must not say no meanwhile.
  if (attributes.always_on_bottom) {
    gtk_window_set_keep_below(window, TRUE);
    state->above_requested = false;
  }
  if (attributes.always_on_top) {
    gtk_window_set_keep_above(window, TRUE);
    state->above_requested = true;
  }
  if (attributes.visible_on_all_workspaces) gtk_window_stick(window);

  apply_initial_theme(*state, attributes);

  if (attributes.visible) {
    gtk_widget_show_all(widget);
  } else {
    gtk_widget_hide(widget);
  }

  if (attributes.focusable && !attributes.focused) {
    // Owned by the window; it disconnects itself on the first draw.
    g_signal_connect(widget, "draw", G_CALLBACK(accept_focus_after_first_draw), nullptr);
  }

  queue_event_wiring(state);
  read_initial_geometry(*state);
  connect_cache_updaters(*state);

  if (attributes.icon) {
    auto pixbuf = pixbuf_from_icon(*attributes.icon);
    gtk_window_set_icon(window, pixbuf.get());
  }
  bool skip_taskbar = attributes.skip_taskbar;
  queue_request(*state, [skip_taskbar](GtkWindow* target) {
    gtk_window_set_skip_taskbar_hint(target, skip_taskbar);
    gtk_window_set_skip_pager_hint(target, skip_taskbar);
  });
  if (attributes.background_color) {
    Rgba color = *attributes.background_color;
    queue_request(*state, [color](GtkWindow* target) { apply_background_color(target, color); });
  }

  return std::shared_ptr<NativeWindow>(new NativeWindow(std::move(state)));
}

}  // namespace veloro::runtime
