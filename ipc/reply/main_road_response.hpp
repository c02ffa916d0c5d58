#pragma once
// Responses of the "ipc" scheme. Every one carries
// "Access-Control-Allow-Origin: *" and "Access-Control-Expose-Headers:
// Veloro-Response" so that a page of any origin may read it, and its content
// type in the header map (WebKitGTK takes it from there once there is one).
// Pure; callable on any thread.
#include <string>

#include "ipc/call.hpp"
#include "runtime/webview/scheme.hpp"

namespace veloro::ipc {

// A reply: 200 with "Veloro-Response" "ok" (JSON or octet-stream body) or
// "error" (the failure value as JSON text).
runtime::SchemeResponse reply_response(CallReply reply);
// A plain-text answer that is not a reply (405, 500).
runtime::SchemeResponse text_response(uint16_t status, std::string text);
// The answer to OPTIONS: 200, "Access-Control-Allow-Headers: *", no body.
runtime::SchemeResponse preflight_response();

}  // namespace veloro::ipc
