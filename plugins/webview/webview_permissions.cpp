/*
 * Derives the webview permissions from the command table's own names, once on the first call, and
 * returns that same list from then on.
 */
#include "plugins/webview/webview_permissions.hpp"

#include "plugins/webview/webview_commands.hpp"

namespace veloro::plugins::webview {

const std::vector<ipc::Permission>& webview_permissions() {
  static const std::vector<ipc::Permission> permissions = ipc::command_permissions(webview_commands().names());
  return permissions;
}

}  // namespace veloro::plugins::webview
