#pragma once
#include "core/plugin/plugin.hpp"

namespace veloro::plugins {

// The "menu" plugin.
PluginPtr menu_plugin();

}  // namespace veloro::plugins
