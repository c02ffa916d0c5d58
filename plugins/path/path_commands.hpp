#pragma once
// The path plugin's commands: base directories and path arithmetic, all
// answered at once on the dispatching thread.
#include "ipc/routing/command_table.hpp"

namespace veloro::plugins::path {

ipc::CommandTable path_commands();

}  // namespace veloro::plugins::path
