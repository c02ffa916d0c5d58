#include "plugins/event/event_plugin.hpp"

#include "core/plugin_builder.hpp"
#include "ipc/page_scripts.hpp"

namespace veloro::plugins {

PluginPtr event_plugin() { return PluginBuilder("event").js_init_script(ipc::event_plugin_script(), true).build(); }

}  // namespace veloro::plugins
