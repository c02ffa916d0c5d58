#pragma once
// The permissions the image plugin declares: allow and deny for each command.
#include <vector>

#include "ipc/authority/permission.hpp"

namespace veloro::plugins::image {

const std::vector<ipc::Permission>& image_permissions();

}  // namespace veloro::plugins::image
