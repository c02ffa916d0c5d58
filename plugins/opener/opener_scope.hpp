#pragma once
// The scope a call is checked against: the allowed entries of the call's
// command scope followed by those of the plugin's global scope, and the
// denied entries of both likewise.
#include <vector>

#include "core/error.hpp"
#include "ipc/authority/authority.hpp"
#include "plugins/opener/scope_entry.hpp"

namespace veloro::plugins::opener {

struct Scope {
  std::vector<Entry> allowed;
  std::vector<Entry> denied;
};

// One source's entries, as the authority converts and caches them.
using EntryLists = ipc::ScopeValues<Entry>;

// The command source's entries, then the global one's. When neither source
// has any entry (no grant carries a scope), the scope is empty and every URL
// and path is refused: a bare grant opens nothing.
Scope merge_scope(const EntryLists& command, const EntryLists& global);

// Reads JSON lists into entries; a value that is not an entry fails with
// "error deserializing scope: " and the reader's message.
Result<EntryLists> read_entries(const ipc::ScopeLists& lists);

// Both steps at once, for scopes written as JSON.
Result<Scope> build_scope(const ipc::ScopeLists& command, const ipc::ScopeLists& global);

}  // namespace veloro::plugins::opener
