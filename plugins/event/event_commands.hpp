#pragma once
// The event plugin's page commands: listen, unlisten, emit and emit_to.
// Their arguments are read where the call is dispatched; the work runs on the
// task runtime's workers, since an emission evaluates script in every
// listening webview and calls native callbacks in the emitting thread.
#include "ipc/routing/command_table.hpp"

namespace veloro::plugins::event {

ipc::CommandTable event_commands();

}  // namespace veloro::plugins::event
