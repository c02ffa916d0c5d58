#include "plugins/opener/opener_plugin.hpp"

#include "core/plugin_builder.hpp"

namespace veloro::plugins {

PluginPtr opener_plugin() { return PluginBuilder("opener").build(); }

}  // namespace veloro::plugins
