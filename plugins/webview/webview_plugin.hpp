#pragma once
#include "core/plugin/plugin.hpp"

namespace veloro::plugins {

// The "webview" plugin.
PluginPtr webview_plugin();

}  // namespace veloro::plugins
