#pragma once
// Lexical path arithmetic on Linux paths: "/" separates, a leading "/" makes
// a path absolute. Nothing here touches the file system; all functions are
// pure and callable on any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace veloro::plugins::path {

struct Component {
  enum class Kind { Root, Current, Parent, Normal };
  Kind kind;
  std::string_view text;  // the piece itself ("/" for the root)
};

// The pieces between separators: a leading "/" is the root; empty pieces
// (repeated or trailing separators) are dropped; "." and ".." are the
// current and parent directory.
std::vector<Component> components(std::string_view path);

// `path` onto `base`: an absolute `path` replaces it, otherwise it is
// appended with one "/" between (none when `base` is empty or ends in "/").
void push(std::string& base, std::string_view path);

// Lexical normal form: "." dropped, ".." removing what precedes it (nothing
// above the start or the root), repeated and trailing separators gone.
// Components that are not UTF-8 are dropped.
std::string normalized(std::string_view path);

bool is_absolute(std::string_view path);

// The commands' own rules on top of the above.
std::string normalize(std::string_view path);              // keeps ".", ".." and a trailing "/"
std::string join(const std::vector<std::string>& parts);   // "." when nothing is left
Result<std::string> dirname(std::string_view path);        // NoParent
Result<std::string> extname(std::string_view path);        // NoExtension
Result<std::string> basename(std::string_view path, const std::optional<std::string>& ext);  // NoBasename

// `base` with each part pushed in turn, normalised.
std::string resolved(std::string base, const std::vector<std::string>& parts);

bool is_utf8(std::string_view text);

}  // namespace veloro::plugins::path
