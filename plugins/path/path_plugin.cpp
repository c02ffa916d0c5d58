#include "plugins/path/path_plugin.hpp"

#include "core/plugin_builder.hpp"
#include "ipc/page_scripts.hpp"

namespace veloro::plugins {

PluginPtr path_plugin() { return PluginBuilder("path").js_init_script(ipc::path_plugin_script(), true).build(); }

}  // namespace veloro::plugins
