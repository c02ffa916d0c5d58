#pragma once
// The image plugin's commands, all answered at once on the calling
// webview's resource table.
#include "ipc/routing/command_table.hpp"

namespace veloro::plugins::image {

ipc::CommandTable image_commands();

}  // namespace veloro::plugins::image
