/*
 * Builds an allow and a deny permission for each command, side by side and with an empty scope.
 * Only the identifier gets dashes; the description and the command lists keep the name as it was
 * given.
 */
#include "ipc/authority/permission.hpp"

#include <algorithm>

namespace veloro::ipc {

std::vector<Permission> command_permissions(const std::vector<std::string>& commands) {
  std::vector<Permission> permissions;
  for (const auto& command : commands) {
    std::string kebab = command;
    std::ranges::replace(kebab, '_', '-');
    permissions.push_back({"allow-" + kebab, "Enables the " + command + " command without any pre-configured scope.",
                           {command}, {}, {}});
    permissions.push_back({"deny-" + kebab, "Denies the " + command + " command without any pre-configured scope.",
                           {}, {command}, {}});
  }
  return permissions;
}

}  // namespace veloro::ipc
