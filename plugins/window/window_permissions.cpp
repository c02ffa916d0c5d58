/*
 * Derives the permissions from the command table, so a command added there is covered without a
 * change here.
 */
#include "plugins/window/window_permissions.hpp"

#include "plugins/window/window_commands.hpp"

namespace veloro::plugins::window {

const std::vector<ipc::Permission>& window_permissions() {
  // Built on the first call and then kept, so the returned reference stays valid.
  static const std::vector<ipc::Permission> permissions = [] {
    std::vector<std::string> commands = window_commands().names();
    for (const char* elsewhere : {"set_badge_label", "set_overlay_icon", "activity_name", "scene_identifier"}) {
      commands.push_back(elsewhere);
    }
    return ipc::command_permissions(commands);
  }();
  return permissions;
}

}  // namespace veloro::plugins::window
