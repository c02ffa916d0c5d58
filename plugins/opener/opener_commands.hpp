#pragma once
// The opener's commands: open_url, open_path and reveal_item_in_dir. Each
// reads its arguments where the call is dispatched and does its work on the
// task runtime's workers, never on the main thread.
#include "ipc/routing/command_table.hpp"

namespace veloro::plugins::opener {

ipc::CommandTable opener_commands();

}  // namespace veloro::plugins::opener
