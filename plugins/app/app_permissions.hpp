#pragma once
// The permissions the app plugin declares: allow and deny for each command.
#include <vector>

#include "ipc/authority/permission.hpp"

namespace veloro::plugins::app {

const std::vector<ipc::Permission>& app_permissions();

}  // namespace veloro::plugins::app
