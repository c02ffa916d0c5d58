#pragma once
// Starts a program that lives on its own: standard input, output and error on
// /dev/null, in a session of its own, and never waited for.
#include "core/error.hpp"
#include "plugins/opener/launch_command.hpp"

namespace veloro::plugins::opener {

// Succeeds once the program has been executed. Fails with the system's
// message when it cannot be found or executed. Callable from any thread;
// blocks only until the exec has happened. The program is started through
// an intermediate child that exits at once (reaped here), so the program is
// never this process's child and leaves no zombie behind, whatever this
// process does with SIGCHLD.
Result<void> spawn_detached(const LaunchCommand& command);

}  // namespace veloro::plugins::opener
