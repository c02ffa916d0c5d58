/*
 * Assembles the plugin from its page script and the handler of its command table, then returns the
 * built object.
 */
#include "plugins/window/window_plugin.hpp"

#include "core/plugin/plugin_builder.hpp"
#include "plugins/window/window_commands.hpp"
#include "plugins/window/window_script.hpp"

namespace veloro::plugins {

PluginPtr window_plugin() {
  return PluginBuilder("window")
      .js_init_script(window::page_script(), true)
      .invoke_handler(window::window_commands().handler())
      .build();
}

}  // namespace veloro::plugins
