#pragma once
// The event loop and the handling of each message and native event.
#include "runtime/runtime_context.hpp"

namespace veloro::runtime {

// Runs the loop until an exit request is not prevented; returns the exit code.
int run_loop(RuntimeContext& context, RunEventCallback callback);

// Whether a message sent from the main thread runs at once. Close, destroy,
// exit requests and the event messages need the run-event callback, which
// only the loop holds, so they always go through the queue.
bool takes_direct_path(const Message& message);

// Carries a message out at once, on the main thread.
void execute_direct(RuntimeContext& context, Message message);

// Whether the running loop still has queued messages for this turn (main
// thread; false when no loop runs). Work gathered over a turn, like the
// coalesced scripts of a webview, waits until this is false.
bool loop_has_queued_events();

}  // namespace veloro::runtime
