#pragma once
// The two roads from page to native code: the "ipc" URI scheme and the
// script-message fallback.
#include <functional>
#include <string>

#include "core/app/app_handle.hpp"
#include "runtime/webview/scheme.hpp"

namespace veloro::ipc {

// The "ipc" scheme handler (main road).
runtime::SchemeHandler ipc_scheme_handler(const AppHandle& app);
// Reads the body of an "ipc" request only when it carries the invoke key:
// only the bridge has it, and the bridge never sends a body the engine
// cannot read. Any other request is dropped with the wrong-key line.
runtime::BodyGate ipc_body_gate(const AppHandle& app);
// The script-message handler of the webview `label` (fallback road).
std::function<void(runtime::SchemeRequest)> ipc_message_handler(const AppHandle& app, const std::string& label);

}  // namespace veloro::ipc
