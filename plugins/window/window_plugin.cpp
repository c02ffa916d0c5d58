#include "plugins/window/window_plugin.hpp"

#include "core/plugin_builder.hpp"

namespace veloro::plugins {

PluginPtr window_plugin() { return PluginBuilder("window").build(); }

}  // namespace veloro::plugins
