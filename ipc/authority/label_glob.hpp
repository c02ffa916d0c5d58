#pragma once
// Glob patterns over window and webview labels: `*` (any run, '/' included),
// `?` (one character), bracket classes ("[a-c]", "[!x]", "[[:digit:]]") and
// backslash escapes, matched against the whole label, case-sensitive.
// Matching is fnmatch(3) without flags. Patterns are checked when the table
// is loaded, since fnmatch itself takes a malformed pattern literally.
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace veloro::ipc {

class LabelGlob {
 public:
  // A malformed pattern is a GlobPattern error naming it.
  static Result<LabelGlob> compile(std::string pattern);

  bool matches(std::string_view label) const;
  const std::string& pattern() const { return pattern_; }

 private:
  enum class Kind { Any, Literal, Glob };
  explicit LabelGlob(std::string pattern);
  std::string pattern_;
  Kind kind_ = Kind::Glob;
};

}  // namespace veloro::ipc
