#pragma once
#include "core/plugin/plugin.hpp"

namespace veloro::plugins {

// The "opener" plugin: opens URLs and files with the desktop's handlers,
// reveals files in the file manager, and turns clicks on outward links into
// open_url calls (its page script, top frame only).
PluginPtr opener_plugin();

}  // namespace veloro::plugins
