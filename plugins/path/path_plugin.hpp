#pragma once
#include "core/plugin/plugin.hpp"

namespace veloro::plugins {

// The "path" plugin.
PluginPtr path_plugin();

}  // namespace veloro::plugins
