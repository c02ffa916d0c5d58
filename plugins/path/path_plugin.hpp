#pragma once
#include "core/plugin.hpp"

namespace veloro::plugins {

// The "path" plugin.
PluginPtr path_plugin();

}  // namespace veloro::plugins
