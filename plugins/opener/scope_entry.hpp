#pragma once
// One item of an opener scope, as permissions and capabilities write it:
//   { "url": "<glob over the whole URL>", "app": <requirement> }
//   { "path": "<path glob, may start with a $VARIABLE>", "app": <requirement> }
// The requirement says which program a call may name in "with": absent or
// null (only calls that name none), true (any call), false (no call), or a
// program name (calls naming exactly that program).
#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <variant>

namespace veloro::plugins::opener {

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

}  // namespace veloro::plugins::opener
