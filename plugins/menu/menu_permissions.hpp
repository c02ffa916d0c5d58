#pragma once
// The permissions the menu plugin declares: allow and deny for each command.
#include <vector>

#include "ipc/authority/permission.hpp"

namespace veloro::plugins::menu {

const std::vector<ipc::Permission>& menu_permissions();

}  // namespace veloro::plugins::menu
