/*
 * Builds the table that maps window command names to handlers, most of them a dispatcher method
 * bound by an adapter. The adapter sets the argument rule: on_window takes only the label,
 * with_value needs a value, and with_optional_value lets it be null. Label and value are read
 * before a task is made, so a bad one is refused without the method running; the task then calls
 * the method and turns its result into the reply. Commands with other arguments or further steps
 * come from functions declared in the header.
 */
#include "plugins/window/window_commands.hpp"

#include "core/config/window_config.hpp"
#include "plugins/window/window_command.hpp"
#include "plugins/window/window_values.hpp"

namespace veloro::plugins::window {

namespace args = ipc::args;
using D = Dispatcher;

namespace {

// For operations the window layer has nothing to do for on this platform:
// the value is still read, so a bad one is still refused.
template <class T>
runtime::RuntimeResult<void> nothing_to_do(const D&, T) {
  // An empty result counts as success, so the page gets null as it would from a setter that did
  // something.
  return {};
}

}  // namespace

// The strings are the names that pages call, so renaming one breaks its callers even though the
// code still compiles.
ipc::CommandTable window_commands() {
  ipc::CommandTable t;
  // Getters.
  t.spawned("scale_factor", on_window(&D::scale_factor));
  // A getter's value goes through to_json in `reply`, so a getter with a new result type needs an
  // overload for it.
  t.spawned("inner_position", on_window(&D::inner_position));
  t.spawned("outer_position", on_window(&D::outer_position));
  t.spawned("inner_size", on_window(&D::inner_size));
  t.spawned("outer_size", on_window(&D::outer_size));
  t.spawned("is_fullscreen", on_window(&D::is_fullscreen));
  t.spawned("is_minimized", on_window(&D::is_minimized));
  t.spawned("is_maximized", on_window(&D::is_maximized));
  t.spawned("is_focused", on_window(&D::is_focused));
  t.spawned("is_decorated", on_window(&D::is_decorated));
  t.spawned("is_resizable", on_window(&D::is_resizable));
  t.spawned("is_maximizable", on_window(&D::is_maximizable));
  t.spawned("is_minimizable", on_window(&D::is_minimizable));
  t.spawned("is_closable", on_window(&D::is_closable));
  t.spawned("is_visible", on_window(&D::is_visible));
  t.spawned("is_enabled", on_window(&D::is_enabled));
  t.spawned("is_always_on_top", on_window(&D::is_always_on_top));
  t.spawned("title", on_window(&D::title));
  t.spawned("theme", on_window(&D::theme));
  t.spawned("current_monitor", on_window(&D::current_monitor));
  t.spawned("primary_monitor", on_window(&D::primary_monitor));
  t.spawned("available_monitors", on_window(&D::available_monitors));
  // Not bound to a method of D, because the position is asked of the application's runtime and not
  // of one window.
  t.spawned("cursor_position", cursor_position());
  t.spawned("monitor_from_point", monitor_from_point());
  // Answers on the spot: it only collects labels from the registry and needs no task.
  t.at_once("get_all_windows", get_all_windows());

  // Setters taking a boolean.
  t.spawned("set_resizable", with_value<bool>(args::read_bool, &D::set_resizable));
  // A missing `value` is refused for these setters, not taken as false.
  t.spawned("set_maximizable", with_value<bool>(args::read_bool, &D::set_maximizable));
  t.spawned("set_minimizable", with_value<bool>(args::read_bool, &D::set_minimizable));
  t.spawned("set_closable", with_value<bool>(args::read_bool, &D::set_closable));
  t.spawned("set_decorations", with_value<bool>(args::read_bool, &D::set_decorations));
  t.spawned("set_shadow", with_value<bool>(args::read_bool, &D::set_shadow));
  t.spawned("set_always_on_top", with_value<bool>(args::read_bool, &D::set_always_on_top));
  t.spawned("set_always_on_bottom", with_value<bool>(args::read_bool, &D::set_always_on_bottom));
  t.spawned("set_visible_on_all_workspaces", with_value<bool>(args::read_bool, &D::set_visible_on_all_workspaces));
  t.spawned("set_content_protected", with_value<bool>(args::read_bool, &D::set_content_protected));
  t.spawned("set_fullscreen", with_value<bool>(args::read_bool, &D::set_fullscreen));
  // The boolean is read and then dropped, so a valid call succeeds without changing the window.
  t.spawned("set_simple_fullscreen", with_value<bool>(args::read_bool, nothing_to_do<bool>));
  t.spawned("set_skip_taskbar", with_value<bool>(args::read_bool, &D::set_skip_taskbar));
  t.spawned("set_cursor_grab", with_value<bool>(args::read_bool, &D::set_cursor_grab));
  t.spawned("set_cursor_visible", with_value<bool>(args::read_bool, &D::set_cursor_visible));
  t.spawned("set_ignore_cursor_events", with_value<bool>(args::read_bool, &D::set_ignore_cursor_events));
  t.spawned("set_enabled", with_value<bool>(args::read_bool, &D::set_enabled));
  t.spawned("set_focusable", with_value<bool>(args::read_bool, &D::set_focusable));

  // Setters taking other values.
  t.spawned("set_title", with_value<std::string>(args::read_string, &D::set_title));
  // The template argument must fit both sides: it is the type the reader yields and the one moved
  // into the dispatcher method.
  t.spawned("set_size", with_value<runtime::Size>(read_size, &D::set_size));
  // Null reaches the dispatcher as an empty optional for both limits, whereas set_size above
  // insists on a value.
  t.spawned("set_min_size", with_optional_value<runtime::Size>(read_size, &D::set_min_size));
  t.spawned("set_max_size", with_optional_value<runtime::Size>(read_size, &D::set_max_size));
  t.spawned("set_size_constraints",
            with_value<runtime::SizeConstraints>(read_size_constraints, &D::set_size_constraints));
  t.spawned("set_position", with_value<runtime::Position>(read_position, &D::set_position));
  t.spawned("set_cursor_position", with_value<runtime::Position>(read_position, &D::set_cursor_position));
  t.spawned("set_theme", with_optional_value<runtime::Theme>(read_theme, &D::set_theme));
  // Shares its colour reader with set_webview_background_color, so a change to that reader affects
  // both commands.
  t.spawned("set_background_color", with_optional_value<runtime::Rgba>(config::read_color, &D::set_background_color));
  t.spawned("set_cursor_icon", with_value<runtime::CursorIcon>(read_cursor_icon, &D::set_cursor_icon));
  t.spawned("request_user_attention",
            with_optional_value<runtime::UserAttentionType>(read_attention, &D::request_user_attention));
  // The dispatcher's name differs from the page's here, as it does for start_dragging, which is
  // bound to drag_window.
  t.spawned("start_resize_dragging",
            with_value<runtime::ResizeDirection>(read_resize_direction, &D::resize_drag_window));
  // read_effects and read_title_bar_style do the only work for these two: a value they refuse
  // fails the call, and one they accept ends in nothing_to_do.
  t.spawned("set_effects", with_value<nlohmann::json>(read_effects, nothing_to_do<nlohmann::json>));
  t.spawned("set_title_bar_style", with_value<std::string>(read_title_bar_style, nothing_to_do<std::string>));
  // These three need more than the `value` argument: the icon is resolved against the calling
  // webview, and progress and badge are given the name of a desktop file.
  t.spawned("set_icon", set_icon());
  t.spawned("set_progress_bar", set_progress_bar());
  t.spawned("set_badge_count", set_badge_count());

  // Actions.
  t.spawned("center", on_window(&D::center));
  t.spawned("minimize", on_window(&D::minimize));
  t.spawned("unminimize", on_window(&D::unminimize));
  t.spawned("maximize", on_window(&D::maximize));
  t.spawned("unmaximize", on_window(&D::unmaximize));
  t.spawned("toggle_maximize", toggle_maximize());
  t.spawned("internal_toggle_maximize", internal_toggle_maximize());
  t.spawned("show", on_window(&D::show));
  t.spawned("hide", on_window(&D::hide));
  t.spawned("set_focus", on_window(&D::set_focus));
  t.spawned("start_dragging", on_window(&D::drag_window));
  // The close request, which a page listening for it holds back; destroy asks no one.
  t.spawned("close", on_window(&D::close));
  t.spawned("destroy", on_window(&D::destroy));

  // Takes `options` and no `label`, since it acts on the application and not on an existing
  // window.
  t.spawned("create", create());
  return t;
}

}  // namespace veloro::plugins::window
