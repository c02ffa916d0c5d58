#pragma once
#include "core/plugin/plugin.hpp"

namespace veloro::plugins {

// The "image" plugin.
PluginPtr image_plugin();

}  // namespace veloro::plugins
