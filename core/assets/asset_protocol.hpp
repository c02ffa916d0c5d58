#pragma once
// The handler of the application's own asset scheme, veloro://localhost.
#include <string>

#include "runtime/webview/scheme.hpp"

namespace veloro {

class AppHandle;

// Serves the asset store with its content security policy and configured
// headers, for pages of `window_origin`. The response is built on a worker
// thread of the task runtime; the main thread only starts it.
runtime::SchemeHandler asset_scheme_handler(const AppHandle& app, std::string window_origin);

}  // namespace veloro
