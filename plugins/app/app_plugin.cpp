/*
 * Builds the plugin named "app", with the app command table answering its calls.
 */
#include "plugins/app/app_plugin.hpp"

#include "core/plugin/plugin_builder.hpp"
#include "plugins/app/app_commands.hpp"

namespace veloro::plugins {

PluginPtr app_plugin() { return PluginBuilder("app").invoke_handler(app::app_commands().handler()).build(); }

}  // namespace veloro::plugins
