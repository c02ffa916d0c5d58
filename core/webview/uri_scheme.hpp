#pragma once
// Application-level custom URI scheme handlers, registered by plugins and
// given to every webview created afterwards.
#include <functional>
#include <memory>
#include <string>

#include "runtime/webview/scheme.hpp"

namespace veloro {

class AppHandle;

using UriSchemeProtocol = std::function<void(const AppHandle& app, const std::string& webview_label,
                                             runtime::SchemeRequest request, runtime::SchemeResponder responder)>;

}  // namespace veloro
