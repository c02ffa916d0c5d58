#pragma once
#include "core/plugin/plugin.hpp"

namespace veloro::plugins {

// The "event" plugin.
PluginPtr event_plugin();

}  // namespace veloro::plugins
