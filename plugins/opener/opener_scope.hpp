#pragma once
// The scope an opener call is checked against: the entries permissions and
// capabilities write, and the merge of a call's command scope with the
// plugin's global scope.
#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "ipc/authority/authority.hpp"

namespace veloro::plugins::opener {

// One item of an opener scope, as permissions and capabilities write it:
//   { "url": "<glob over the whole URL>", "app": <requirement> }
//   { "path": "<path glob, may start with a $VARIABLE>", "app": <requirement> }
// The requirement says which program a call may name in "with": absent or
// null (only calls that name none), true (any call), false (no call), or a
// program name (calls naming exactly that program).
struct Application {
  enum class Kind { Default, Enable, Program };
  Kind kind = Kind::Default;
  bool enabled = false;  // for Kind::Enable
  std::string program;   // for Kind::Program

  // Whether a call naming `with` (nothing: the desktop's default handler)
  // meets this requirement.
  bool admits(const std::optional<std::string>& with) const;
  // The same for a denial: a denial written without a requirement refuses
  // the target whatever program the call names, so that naming a program
  // cannot step around it.
  bool denial_covers(const std::optional<std::string>& with) const;
};

struct UrlEntry {
  std::string pattern;
  Application app;
};

struct PathEntry {
  std::string pattern;
  Application app;
};

using Entry = std::variant<UrlEntry, PathEntry>;

// Reads one scope value; the error is the reader's message.
std::expected<Entry, std::string> read_entry(const nlohmann::json& value);

// "with": "inAppBrowser" names a mode desktops do not have, so it counts as
// no program at all.
std::optional<std::string> effective_program(std::optional<std::string> with);

// The scope a call is checked against: the allowed entries of the call's
// command scope followed by those of the plugin's global scope, and the
// denied entries of both likewise.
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
