#include "plugins/path/path_plugin.hpp"

#include "core/plugin_builder.hpp"
#include "plugins/path/path_script.hpp"

namespace veloro::plugins {

PluginPtr path_plugin() { return PluginBuilder("path").js_init_script(path::page_script(), true).build(); }

}  // namespace veloro::plugins
