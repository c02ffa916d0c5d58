/*
 * Turns the header into a data id and takes that body from the queue, so a repeated fetch finds
 * nothing; a null header and an unparsable one end in the same failure.
 */
#include "ipc/channels/channel_fetch.hpp"

#include "ipc/channels/channel_reference.hpp"

namespace veloro::ipc {

CallReply fetch_channel_data(const ChannelDataIpcQueue& queue, const ChannelOwner& requester,
                             const std::string* channel_id_header) {
  auto id = channel_id_header ? parse_decimal_u32(*channel_id_header) : std::nullopt;
  if (!id) return CallFailure{"missing channel id header"};
  auto body = queue.take(*id, requester);
  if (!body) return CallFailure{"data not found"};
  return CallSuccess{std::move(*body)};
}

}  // namespace veloro::ipc
