#pragma once
// Building the answer to one request of the asset scheme.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/config/config.hpp"
#include "core/error.hpp"
#include "runtime/webview/scheme.hpp"

namespace veloro {

class AppManager;
struct Context;

// A webview's hook on its asset responses: sees the request and the finished
// response and may change the response. Runs on a worker thread.
using WebResourceHook = std::function<void(const runtime::SchemeRequest&, runtime::SchemeResponse&)>;

// A configured header value: a text as is, a list joined with ", ", a map as
// "key value" entries joined with "; ".
std::string render_header_value(const config::HeaderValue& value);

// Whether HTTP can carry `value` in a header: no control characters but tab.
bool is_valid_header_value(std::string_view value);

// The response to `request` for a webview of `origin`: the asset (with its
// fallbacks), the policy for HTML pages, the configured headers,
// "Access-Control-Allow-Origin", "Content-Type" and, for a secured page,
// "Content-Security-Policy"; then the hook. Fails with AssetNotFound when no
// key answers, and with the header's name when a header value cannot be sent.
// Reads only the request URI. Any thread.
Result<runtime::SchemeResponse> build_asset_response(const runtime::SchemeRequest& request, const Context& context,
                                                     const std::string& origin, const WebResourceHook& hook = {});

// Status 500 with "Content-Type" "text/plain", "Access-Control-Allow-Origin"
// and the message as body.
runtime::SchemeResponse asset_error_response(const std::string& origin, const std::string& message);

// The asset scheme's handler for a webview of `origin`: called on the main
// thread, it only spawns a task that builds the response and answers the
// responder from the worker. The handler keeps the manager alive.
runtime::SchemeHandler make_asset_scheme_handler(std::shared_ptr<AppManager> manager, std::string origin,
                                                 WebResourceHook hook = {});

}  // namespace veloro
