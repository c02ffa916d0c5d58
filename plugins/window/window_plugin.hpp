#pragma once
#include "core/plugin/plugin.hpp"

namespace veloro::plugins {

// The "window" plugin.
PluginPtr window_plugin();

}  // namespace veloro::plugins
