#include "plugins/window/window_plugin.hpp"

#include "core/plugin_builder.hpp"
#include "ipc/page_scripts.hpp"

namespace veloro::plugins {

PluginPtr window_plugin() { return PluginBuilder("window").js_init_script(ipc::window_plugin_script(), true).build(); }

}  // namespace veloro::plugins
