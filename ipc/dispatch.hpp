#pragma once
// Call dispatch, common to both roads: classify the page's origin, check the
// invoke key, check the access table, then route to the command.
#include "ipc/call.hpp"

namespace veloro::ipc {

void dispatch_call(const Webview& webview, CallRequest request, Responder responder);

}  // namespace veloro::ipc
