/*
 * Derives the permissions from the command table's names on the first call; later calls return the
 * same list.
 */
#include "plugins/menu/menu_permissions.hpp"

#include "plugins/menu/menu_commands.hpp"

namespace veloro::plugins::menu {

const std::vector<ipc::Permission>& menu_permissions() {
  static const std::vector<ipc::Permission> permissions = ipc::command_permissions(menu_commands().names());
  return permissions;
}

}  // namespace veloro::plugins::menu
