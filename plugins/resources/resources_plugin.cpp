#include "plugins/resources/resources_plugin.hpp"

#include "core/app/app_manager.hpp"
#include "core/plugin/plugin_builder.hpp"
#include "ipc/args/args.hpp"
#include "ipc/routing/command_table.hpp"

namespace veloro::plugins {

Result<void> close_resource(const Webview& webview, ResourceId rid) {
  if (webview.resources().close(rid)) return {};
  AppManager& manager = webview.app_handle().manager();
  // The window may no longer be registered; the search then goes straight on to the application's
  // table.
  if (auto window = manager.get_window(webview.window_label())) {
    if (window->resources().close(rid)) return {};
  }
  if (manager.resources().close(rid)) return {};
  return std::unexpected(Error::bad_resource_id(rid));
}

PluginPtr resources_plugin() {
  ipc::CommandTable commands;
  commands.at_once("close", [](CommandCall& call) {
    auto rid = ipc::args::required<uint32_t>(call, "rid");
    if (!rid) return ipc::failure(rid.error());
    return ipc::reply_from(close_resource(call.webview(), *rid));
  });
  return PluginBuilder("resources").invoke_handler(commands.handler()).build();
}

}  // namespace veloro::plugins
