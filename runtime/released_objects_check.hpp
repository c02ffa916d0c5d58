#pragma once
// The end-of-loop check of the object watch: with the watch on, the runtime
// lets go of every window, webview and web context it holds, gives GTK and
// WebKit a bounded time to dispose of them, and ends the program with status
// 70, naming each watched object that is still alive.
#include "runtime/runtime_context.hpp"

namespace veloro::runtime {

// Does nothing unless the object watch is on.
void check_released_objects(RuntimeContext& context);

}  // namespace veloro::runtime
