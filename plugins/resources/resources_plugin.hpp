#pragma once
// The "resources" plugin: one command, `close`, which drops an object the
// page holds by resource id.
#include "core/plugin/plugin.hpp"
#include "core/state/resource_table.hpp"
#include "core/window/window.hpp"

namespace veloro::plugins {

PluginPtr resources_plugin();

// Closes `rid` in the calling webview's table, else its window's, else the
// application's; each table is locked only for its own attempt.
Result<void> close_resource(const Webview& webview, ResourceId rid);

}  // namespace veloro::plugins
