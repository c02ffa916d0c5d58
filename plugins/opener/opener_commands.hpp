#pragma once
// The opener's commands and the record they keep in managed state.
#include "ipc/routing/command_table.hpp"
#include "plugins/opener/scope_patterns.hpp"

namespace veloro::plugins::opener {

// The opener's record in managed state, put there when the plugin is
// initialised; its commands refuse to run without it.
struct OpenerState {
  // How "$NAME" at the start of a path entry is resolved.
  PathVariables path_variables;
};

// The opener's commands: open_url, open_path and reveal_item_in_dir. Each
// reads its arguments where the call is dispatched and does its work on the
// task runtime's workers, never on the main thread.
ipc::CommandTable opener_commands();

}  // namespace veloro::plugins::opener
