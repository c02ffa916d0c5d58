#include "plugins/event/event_plugin.hpp"

#include "core/plugin_builder.hpp"

namespace veloro::plugins {

PluginPtr event_plugin() { return PluginBuilder("event").build(); }

}  // namespace veloro::plugins
