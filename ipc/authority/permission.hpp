#pragma once
// A permission a plugin declares, as data: what a capability may grant or
// deny with it, and the scope that comes with some of them.
#include <string>
#include <vector>

#include "ipc/authority/authority.hpp"

namespace veloro::ipc {

struct Permission {
  std::string identifier;
  std::string description;
  std::vector<std::string> allow_commands;
  std::vector<std::string> deny_commands;
  ScopeLists scope;
};

// "allow-<command>" and "deny-<command>" for each command, with the command
// name in kebab case (set_title -> allow-set-title), in the given order.
std::vector<Permission> command_permissions(const std::vector<std::string>& commands);

}  // namespace veloro::ipc
