#pragma once
#include "core/plugin.hpp"

namespace veloro::plugins {

// The "opener" plugin.
PluginPtr opener_plugin();

}  // namespace veloro::plugins
