#include "plugins/webview/webview_plugin.hpp"

#include "core/plugin/plugin_builder.hpp"
#include "plugins/webview/webview_commands.hpp"

namespace veloro::plugins {

PluginPtr webview_plugin() {
  return PluginBuilder("webview").invoke_handler(webview::webview_commands().handler()).build();
}

}  // namespace veloro::plugins
