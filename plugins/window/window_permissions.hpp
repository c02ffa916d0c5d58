#pragma once
// The permissions the window plugin declares: allow and deny for each command.
#include <vector>

#include "ipc/authority/permission.hpp"

namespace veloro::plugins::window {

// Also "allow-set-badge-label", "allow-set-overlay-icon", "allow-activity-name"
// and "allow-scene-identifier" with their deny twins: commands of other
// platforms, which this plugin answers like any command it does not have.
const std::vector<ipc::Permission>& window_permissions();

}  // namespace veloro::plugins::window
