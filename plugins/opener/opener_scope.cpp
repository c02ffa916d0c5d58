#include "plugins/opener/opener_scope.hpp"

namespace veloro::plugins::opener {

Scope merge_scope(const EntryLists& command, const EntryLists& global) {
  // No fallback: a grant without a scope allows nothing by itself. The default
  // URL list comes only with a grant that carries it (allow-default-urls).
  Scope scope;
  for (const auto* lists : {&command, &global}) {
    scope.allowed.insert(scope.allowed.end(), lists->allow.begin(), lists->allow.end());
    scope.denied.insert(scope.denied.end(), lists->deny.begin(), lists->deny.end());
  }
  return scope;
}

Result<EntryLists> read_entries(const ipc::ScopeLists& lists) {
  EntryLists entries;
  for (auto [from, into] : {std::pair{&lists.allow, &entries.allow}, std::pair{&lists.deny, &entries.deny}}) {
    for (const auto& value : *from) {
      auto entry = read_entry(value);
      if (!entry) return std::unexpected(Error::cannot_deserialize_scope(entry.error()));
      into->push_back(std::move(*entry));
    }
  }
  return entries;
}

Result<Scope> build_scope(const ipc::ScopeLists& command, const ipc::ScopeLists& global) {
  auto command_entries = read_entries(command);
  if (!command_entries) return std::unexpected(command_entries.error());
  auto global_entries = read_entries(global);
  if (!global_entries) return std::unexpected(global_entries.error());
  return merge_scope(*command_entries, *global_entries);
}

}  // namespace veloro::plugins::opener
