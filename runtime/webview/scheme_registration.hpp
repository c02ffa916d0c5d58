#pragma once
// Custom URI schemes on a web context: from WebKit's request to the core's
// handler, and from the handler's response (on any thread) back to WebKit
// on the main context.
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "runtime/webview/scheme.hpp"

namespace veloro::runtime {

// Registers `handler` for `scheme` on `context` (once per context: the
// caller checks) and marks the scheme secure. Without a gate every body is
// read. Main thread only.
void register_scheme(WebKitWebContext* context, const std::string& scheme, SchemeHandler handler,
                     BodyGate gate = nullptr);

// A content type WebKit may be given: printable ASCII or tab only. Pure.
bool is_valid_content_type(std::string_view value);
// A header libsoup accepts as it is: a non-empty token name, and a value
// without CR, LF or NUL (which would split or cut it). Pure.
bool is_valid_header(std::string_view name, std::string_view value);
// An HTTP method: a non-empty token. Pure.
bool is_valid_method(std::string_view method);

}  // namespace veloro::runtime
