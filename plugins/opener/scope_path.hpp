#pragma once
// The forms in which target paths and path patterns are compared.
#include <expected>
#include <string>

namespace veloro::plugins::opener {

// A target path as the scope sees it. A symbolic link is first replaced by
// its target (a link that cannot be read refuses, with the system's
// message). An existing path is then made canonical. For a path that does
// not exist, the deepest existing ancestor is made canonical and the rest is
// joined to it with "." and ".." resolved by text, so that a path which does
// not exist yet cannot climb out of an allowed directory through "..".
std::expected<std::string, std::string> scope_form_of_path(const std::string& path);

// A pattern with its leading literal components (those before the first
// component with glob syntax) put in the same form, so that a pattern under
// a linked directory still matches the canonical paths beneath it.
std::string scope_form_of_pattern(const std::string& pattern);

}  // namespace veloro::plugins::opener
