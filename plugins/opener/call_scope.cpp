/*
 * Reads the command's and the plugin's entries with the same converter and merges them; an error
 * in either one ends the call without a scope.
 */
#include "plugins/opener/call_scope.hpp"

namespace veloro::plugins::opener {

Result<Scope> call_scope(const AppHandle& app, const std::shared_ptr<const std::vector<CommandGrant>>& grants) {
  const ipc::ScopeConverter<Entry> convert = read_entry;
  EntryLists command;
  // Without grants the command lists stay empty and only the global scope contributes.
  if (grants) {
    auto entries = ipc::command_scope<Entry>(app, *grants, convert);
    if (!entries) return std::unexpected(entries.error());
    command = std::move(*entries);
  }
  auto global = ipc::global_scope<Entry>(app, "opener", convert);
  if (!global) return std::unexpected(global.error());
  return merge_scope(command, *global);
}

}  // namespace veloro::plugins::opener
