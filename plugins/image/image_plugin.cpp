#include "plugins/image/image_plugin.hpp"

#include "core/plugin_builder.hpp"

namespace veloro::plugins {

PluginPtr image_plugin() { return PluginBuilder("image").build(); }

}  // namespace veloro::plugins
