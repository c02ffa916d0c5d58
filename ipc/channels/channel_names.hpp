#pragma once
// Names the channel mechanism shares with the page script and the authority.
#include <string_view>

namespace veloro::ipc {

inline constexpr std::string_view kChannelPluginName = "__VELORO_CHANNEL__";
// The channel-data fetch command: open to every page, never carried by a channel.
inline constexpr std::string_view kChannelFetchCommandString = "plugin:__VELORO_CHANNEL__|fetch";
// The request header that names the data id to fetch.
inline constexpr std::string_view kChannelIdHeader = "Veloro-Channel-Id";

}  // namespace veloro::ipc
