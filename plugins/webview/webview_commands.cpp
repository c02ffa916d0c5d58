/*
 * Builds the table that maps webview command names to handlers. Simple operations are bound to a
 * dispatcher method by on_webview or with_value, which run it in a task; commands that work with
 * the registry, the application or a second window come from functions of their own.
 */
#include "plugins/webview/webview_commands.hpp"

#include "core/config/window_config.hpp"
#include "plugins/webview/webview_command.hpp"
#include "plugins/window/window_values.hpp"

namespace veloro::plugins::webview {

namespace args = ipc::args;
using D = WebviewDispatcher;

ipc::CommandTable webview_commands() {
  ipc::CommandTable t;
  t.spawned("create_webview_window", create_webview_window());
  t.at_once("create_webview", create_webview());
  t.at_once("get_all_webviews", get_all_webviews());

  t.spawned("webview_position", on_webview(&D::position));
  t.spawned("webview_size", on_webview(&D::size));
  t.spawned("set_webview_position", with_value<runtime::Position>(window::read_position, &D::set_position));
  t.spawned("set_webview_size", with_value<runtime::Size>(window::read_size, &D::set_size));
  t.spawned("set_webview_focus", on_webview(&D::set_focus));
  t.spawned("set_webview_auto_resize", with_value<bool>(args::read_bool, &D::set_auto_resize));
  t.spawned("set_webview_zoom", with_value<double>(args::read_f64, &D::set_zoom));
  // The flag makes a null or absent colour reach the dispatcher as an empty optional; the setters
  // above refuse a call without `value`.
  t.spawned("set_webview_background_color",
            with_value<runtime::Rgba, /*optional=*/true>(config::read_color, &D::set_background_color));
  t.spawned("webview_show", on_webview(&D::show));
  t.spawned("webview_hide", on_webview(&D::hide));
  // Not bound straight to the dispatcher's close, because the webview must also leave the
  // registry.
  t.spawned("webview_close", webview_close());
  t.spawned("print", on_webview(&D::print));
  t.spawned("clear_all_browsing_data", on_webview(&D::clear_all_browsing_data));
  t.spawned("reparent", reparent());
  return t;
}

}  // namespace veloro::plugins::webview
