#pragma once
#include "core/plugin/plugin.hpp"

namespace veloro::plugins {

// The "app" plugin.
PluginPtr app_plugin();

}  // namespace veloro::plugins
