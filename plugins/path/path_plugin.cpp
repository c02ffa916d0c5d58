/*
 * Assembles the path plugin from its resolver, page script and commands.
 */
#include "plugins/path/path_plugin.hpp"

#include "core/app/app_handle.hpp"
#include "core/plugin/plugin_builder.hpp"
#include "plugins/path/path_commands.hpp"
#include "plugins/path/path_resolver.hpp"
#include "plugins/path/path_script.hpp"

namespace veloro::plugins {

PluginPtr path_plugin() {
  return PluginBuilder("path")
      .setup([](const AppHandle& app, const nlohmann::json&) -> Result<void> {
        // path_resolver(app) returns a copy of this record once it is managed, and builds a new
        // one before that.
        app.manage(path::PathResolver::for_app(app));
        return {};
      })
      .js_init_script(path::page_script(), true)
      .invoke_handler(path::path_commands().handler())
      .build();
}

}  // namespace veloro::plugins
