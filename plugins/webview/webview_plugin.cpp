#include "plugins/webview/webview_plugin.hpp"

#include "core/plugin_builder.hpp"

namespace veloro::plugins {

PluginPtr webview_plugin() { return PluginBuilder("webview").build(); }

}  // namespace veloro::plugins
