#include "plugins/resources/resources_plugin.hpp"

#include "core/app_manager.hpp"
#include "core/plugin_builder.hpp"

namespace veloro::plugins {

Result<void> close_resource(const Webview& webview, ResourceId rid) {
  if (webview.resources().close(rid)) return {};
  AppManager& manager = webview.app_handle().manager();
  if (auto window = manager.get_window(webview.window_label())) {
    if (window->resources().close(rid)) return {};
  }
  if (manager.resources().close(rid)) return {};
  return std::unexpected(Error::bad_resource_id(rid));
}

PluginPtr resources_plugin() { return PluginBuilder("resources").build(); }

}  // namespace veloro::plugins
