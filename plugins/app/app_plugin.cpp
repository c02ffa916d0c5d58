#include "plugins/app/app_plugin.hpp"

#include "core/plugin_builder.hpp"

namespace veloro::plugins {

PluginPtr app_plugin() { return PluginBuilder("app").build(); }

}  // namespace veloro::plugins
