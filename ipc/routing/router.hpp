#pragma once
// The last step of call dispatch: an allowed call goes to the plugin its
// command string names, or to the application's own invoke handler.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/authority/authority.hpp"
#include "ipc/call.hpp"

namespace veloro::ipc {

// A command string split into its parts: "plugin:<plugin>|<command>" names a
// plugin command (further "|" pieces are ignored, a missing command piece is
// empty); anything else is an application command named by the whole string.
struct CommandName {
  bool plugin = false;
  std::string plugin_name;
  std::string command;
};
CommandName split_command(std::string_view full);

// Builds the CommandCall and hands it over; every road ends in exactly one
// answer: the handler's, or "plugin <name> not found" / "Command <name> not
// found". Runs on the dispatching thread, with the plugin store unlocked
// while the handler runs.
void route(const Webview& webview, CallRequest request, std::shared_ptr<const std::vector<CommandGrant>> grants,
           CallResolver resolver);

}  // namespace veloro::ipc
