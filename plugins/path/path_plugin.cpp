#include "plugins/path/path_plugin.hpp"

#include "core/plugin_builder.hpp"

namespace veloro::plugins {

PluginPtr path_plugin() { return PluginBuilder("path").build(); }

}  // namespace veloro::plugins
