#pragma once
// Builds WebKit webviews into native windows. Main thread only.
#include "runtime/message.hpp"
#include "runtime/webview/webview_attributes.hpp"

namespace veloro::runtime {

// The creation step the runtime runs on the main thread: web context from the
// store, proxy check, schemes, hooks, the WebKitWebView, packing, scripts, load.
// Fails with "failed to create webview: ..." or "Invalid proxy url".
RuntimeResult<WebviewRecord> build_webview(RuntimeContext& context, WindowRecord& window, WebviewId id,
                                           WebviewAttributes attributes);

// Wraps build_webview for a pending webview.
WebviewBuild webview_build(WebviewId id, WebviewAttributes attributes);

}  // namespace veloro::runtime
