#pragma once
// The scope of one call: its grants' command scopes and the plugin's global
// scope, read from the authority anew for every call.
#include <memory>
#include <vector>

#include "core/app_handle.hpp"
#include "ipc/authority/authority.hpp"
#include "plugins/opener/opener_scope.hpp"

namespace veloro::plugins::opener {

// Entries are converted once per scope and cached by the authority. Locks
// the authority; for the command's worker thread.
Result<Scope> call_scope(const AppHandle& app, const std::shared_ptr<const std::vector<CommandGrant>>& grants);

}  // namespace veloro::plugins::opener
