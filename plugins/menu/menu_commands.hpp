#pragma once
// Every command of the menu plugin. They all do GTK work and answer at
// once, so they run on the main thread where the call is dispatched.
#include "ipc/routing/command_table.hpp"

namespace veloro::plugins::menu {

ipc::CommandTable menu_commands();

// `create_default`: Edit, Window and Help submenus (menu_default.cpp).
ipc::CommandTable::AtOnce create_default();

}  // namespace veloro::plugins::menu
