/*
 * Derives the permissions from the command table's names on the first call and returns that same
 * list afterwards.
 */
#include "plugins/app/app_permissions.hpp"

#include "plugins/app/app_commands.hpp"

namespace veloro::plugins::app {

const std::vector<ipc::Permission>& app_permissions() {
  static const std::vector<ipc::Permission> permissions = ipc::command_permissions(app_commands().names());
  return permissions;
}

}  // namespace veloro::plugins::app
