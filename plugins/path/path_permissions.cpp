/*
 * Derives the permissions from the command table's names on first use and returns that same list
 * from then on.
 */
#include "plugins/path/path_permissions.hpp"

#include "plugins/path/path_commands.hpp"

namespace veloro::plugins::path {

const std::vector<ipc::Permission>& path_permissions() {
  static const std::vector<ipc::Permission> permissions = ipc::command_permissions(path_commands().names());
  return permissions;
}

}  // namespace veloro::plugins::path
