/*
 * Gathers the built-in plugins and the hooks of the ipc layer into one BuiltinParts value, from
 * which app_builder creates an application builder. The plugin list is kept as a function, so
 * gathering the parts makes no plugin yet.
 */
#include "plugins/builtins.hpp"

#include "ipc/bridge.hpp"
#include "plugins/app/app_plugin.hpp"
#include "plugins/event/event_plugin.hpp"
#include "plugins/image/image_plugin.hpp"
#include "plugins/menu/menu_plugin.hpp"
#include "plugins/path/path_plugin.hpp"
#include "plugins/resources/resources_plugin.hpp"
#include "plugins/webview/webview_plugin.hpp"
#include "plugins/window/window_plugin.hpp"

namespace veloro {

BuiltinParts builtin_parts() {
  BuiltinParts parts;
  // Each call asks the plugin functions again, in the order listed.
  parts.plugins = [] {
    return std::vector<PluginPtr>{plugins::path_plugin(),      plugins::event_plugin(), plugins::window_plugin(),
                                  plugins::webview_plugin(),   plugins::app_plugin(),   plugins::resources_plugin(),
                                  plugins::image_plugin(),     plugins::menu_plugin()};
  };
  parts.manage_state = ipc::manage_bridge_state;
  parts.channel_plugin = ipc::channel_plugin;
  parts.invoke_initialization_script = ipc::render_invoke_initialization_script;
  // Unlike the functions stored above, the bridge is obtained here and now, by a call.
  parts.bridge = ipc::webview_bridge();
  return parts;
}

AppBuilder app_builder() { return AppBuilder::create(builtin_parts()); }

}  // namespace veloro
