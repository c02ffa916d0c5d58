#include "ipc/channels/channel_state.hpp"

#include "core/plugin_builder.hpp"
#include "ipc/authority/authority.hpp"
#include "ipc/authority/scopes.hpp"
#include "ipc/channels/channel.hpp"
#include "ipc/channels/channel_fetch.hpp"
#include "ipc/channels/channel_names.hpp"

namespace veloro::ipc {

void manage_bridge_state(const AppHandle& app) {
  app.manage(Scopes{});
  app.manage(ChannelDataIpcQueue{});
  // The access table is compiled now, so that a malformed one stops the
  // program at start-up rather than at the first call.
  (void)authority_state(app);
}

PluginPtr channel_plugin() {
  return PluginBuilder(std::string(kChannelPluginName))
      .invoke_handler([](CommandCall& call) {
        if (call.command() != "fetch") return false;
        const Webview& webview = call.webview();
        const auto& queue = webview.app_handle().state<ChannelDataIpcQueue>();
        call.resolver().respond(fetch_channel_data(queue, channel_owner(webview), call.header(kChannelIdHeader)));
        return true;
      })
      .build();
}

}  // namespace veloro::ipc
