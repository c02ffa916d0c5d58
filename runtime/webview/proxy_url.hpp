#pragma once
// Proxy addresses for a web context's network settings.
#include <string>

#include "runtime/runtime_error.hpp"

namespace veloro::runtime {

// The proxy URI WebKit is given for a proxy URL: "http://" or "socks5://",
// the host and, when the URL names a port other than the scheme's default,
// ":" and the port. Any other scheme, or text that is not a URL with a host,
// fails with "Invalid proxy url". Pure.
RuntimeResult<std::string> proxy_uri(const std::string& url);

}  // namespace veloro::runtime
