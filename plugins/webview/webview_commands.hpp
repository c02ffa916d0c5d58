#pragma once
// Every command of the webview plugin: one line each in the table, plus a
// short function where a command has logic of its own.
#include "ipc/routing/command_table.hpp"

namespace veloro::plugins::webview {

ipc::CommandTable webview_commands();

ipc::CommandTable::Prepare create_webview_window();
ipc::CommandTable::AtOnce create_webview();
ipc::CommandTable::AtOnce get_all_webviews();
ipc::CommandTable::Prepare webview_close();
ipc::CommandTable::Prepare reparent();

}  // namespace veloro::plugins::webview
