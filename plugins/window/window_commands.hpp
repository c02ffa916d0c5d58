#pragma once
// Every command of the window plugin: one line each in the table, plus a
// short function where a command has logic of its own.
#include "ipc/routing/command_table.hpp"

namespace veloro::plugins::window {

ipc::CommandTable window_commands();

// The commands with logic of their own.
ipc::CommandTable::Prepare toggle_maximize();
ipc::CommandTable::Prepare internal_toggle_maximize();
ipc::CommandTable::Prepare create();
ipc::CommandTable::Prepare set_icon();
ipc::CommandTable::Prepare set_progress_bar();
ipc::CommandTable::Prepare set_badge_count();
ipc::CommandTable::Prepare cursor_position();
ipc::CommandTable::Prepare monitor_from_point();
ipc::CommandTable::AtOnce get_all_windows();

}  // namespace veloro::plugins::window
