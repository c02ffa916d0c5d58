#pragma once
// The permissions the path plugin declares: allow and deny for each command.
#include <vector>

#include "ipc/authority/permission.hpp"

namespace veloro::plugins::path {

const std::vector<ipc::Permission>& path_permissions();

}  // namespace veloro::plugins::path
