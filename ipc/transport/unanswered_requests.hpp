#pragma once
// Scheme requests that get no answer at all (a call with a wrong invoke key).
// WebKit keeps such a request open until it is finished, and a responder that
// is dropped finishes it with a 500; so the responders are kept here instead.
// To keep a hostile page from growing this without end, only the most recent
// ones are kept: past the limit the oldest is answered with a refusal (a
// failure reply, with the headers every reply has), which the bridge hands
// to the call's error callback. A bare error would read to the bridge as a
// broken scheme, and it would send the call again by the other road.
// Callable from any thread.
#include <cstddef>

#include "runtime/webview/scheme.hpp"

namespace veloro::ipc {

inline constexpr size_t kUnansweredLimit = 256;
// The failure message of a request answered to make room.
inline constexpr const char* kUnansweredEvicted = "call dropped: too many calls were waiting for an answer";

void keep_unanswered(runtime::SchemeResponder responder);
size_t unanswered_count();

}  // namespace veloro::ipc
