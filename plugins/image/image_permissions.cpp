/*
 * Derives the image plugin's permissions from the names in its command table, so a command added
 * there needs no change here.
 */
#include "plugins/image/image_permissions.hpp"

#include "plugins/image/image_commands.hpp"

namespace veloro::plugins::image {

const std::vector<ipc::Permission>& image_permissions() {
  // Built on the first call and shared by later ones; C++ guarantees that a local static is
  // initialized once, even with several threads.
  static const std::vector<ipc::Permission> permissions = ipc::command_permissions(image_commands().names());
  return permissions;
}

}  // namespace veloro::plugins::image
