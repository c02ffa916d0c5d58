#pragma once
// Classification of a page URL as local or remote. Pure: the application's
// part comes in as arguments.
#include <functional>
#include <string>
#include <string_view>

#include "ipc/authority/command_grant.hpp"

namespace veloro::ipc {

// The root of the application's own asset scheme.
inline constexpr std::string_view kProtocolUrl = "veloro://localhost";

// Local when, in this order: scheme and host are those of kProtocolUrl; or
// scheme, host and port are those of `base_url` (the frontend URL, or
// kProtocolUrl); or the scheme is a custom scheme of the application.
// Anything else, including text that is not an absolute URL, is remote.
CallOrigin classify_page_url(std::string_view page_url, std::string_view base_url,
                             const std::function<bool(const std::string& scheme)>& is_custom_scheme);

}  // namespace veloro::ipc
