/*
 * Wires the opener's path variables, page script and commands into one plugin.
 */
#include "plugins/opener/opener_plugin.hpp"

#include "core/app/app_handle.hpp"
#include "core/app/app_manager.hpp"
#include "core/plugin/plugin_builder.hpp"
#include "plugins/opener/opener_commands.hpp"
#include "plugins/opener/session_path_variables.hpp"
#include "plugins/path/path_resolver.hpp"
#include "veloro_plugin_scripts.hpp"

namespace veloro::plugins {

PluginPtr opener_plugin() {
  return PluginBuilder("opener")
      .setup([](const AppHandle& app, const nlohmann::json&) -> Result<void> {
        // path_resolver builds a resolver of its own when none is managed yet, so this works
        // whether or not the path plugin was set up first.
        app.manage(opener::OpenerState{opener::session_path_variables(path::path_resolver(app))});
        return {};
      })
      .js_init_script(std::string(scripts::opener_links), true)
      .invoke_handler(opener::opener_commands().handler())
      .build();
}

}  // namespace veloro::plugins
