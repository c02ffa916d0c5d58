#pragma once
// The permissions the webview plugin declares: allow and deny for each command.
#include <vector>

#include "ipc/authority/permission.hpp"

namespace veloro::plugins::webview {

const std::vector<ipc::Permission>& webview_permissions();

}  // namespace veloro::plugins::webview
