#include "plugins/menu/menu_plugin.hpp"

#include "core/plugin_builder.hpp"

namespace veloro::plugins {

PluginPtr menu_plugin() { return PluginBuilder("menu").build(); }

}  // namespace veloro::plugins
