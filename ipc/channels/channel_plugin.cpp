/*
 * Puts the bridge's shared state in place and answers a page's request for a parked body. The
 * plugin's handler looks up the queue that manage_bridge_state registered, identifies the calling
 * webview as the owner, and passes both with the header to fetch_channel_data, whose reply goes to
 * the resolver.
 */
#include "ipc/channels/channel_plugin.hpp"

#include "core/plugin/plugin_builder.hpp"
#include "ipc/authority/authority.hpp"
#include "ipc/authority/scopes.hpp"
#include "ipc/channels/channel.hpp"
#include "ipc/channels/channel_names.hpp"
#include "ipc/channels/channel_reference.hpp"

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
        // Returning false leaves the resolver untouched, so the call is still unanswered.
        if (call.command() != "fetch") return false;
        const Webview& webview = call.webview();
        const auto& queue = webview.app_handle().state<ChannelDataIpcQueue>();
        call.resolver().respond(fetch_channel_data(queue, channel_owner(webview), call.header(kChannelIdHeader)));
        return true;
      })
      .build();
}

CallReply fetch_channel_data(const ChannelDataIpcQueue& queue, const ChannelOwner& requester,
                             const std::string* channel_id_header) {
  // A missing header and one that does not parse, such as "x7", both leave no id and share one
  // failure.
  auto id = channel_id_header ? parse_decimal_u32(*channel_id_header) : std::nullopt;
  if (!id) return CallFailure{"missing channel id header"};
  auto body = queue.take(*id, requester);
  if (!body) return CallFailure{"data not found"};
  return CallSuccess{std::move(*body)};
}

}  // namespace veloro::ipc
