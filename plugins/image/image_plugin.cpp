#include "plugins/image/image_plugin.hpp"

#include "core/plugin/plugin_builder.hpp"
#include "plugins/image/image_commands.hpp"

namespace veloro::plugins {

PluginPtr image_plugin() { return PluginBuilder("image").invoke_handler(image::image_commands().handler()).build(); }

}  // namespace veloro::plugins
