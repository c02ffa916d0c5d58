#pragma once
// The two glob flavours of the opener's scopes.
#include <string>

namespace veloro::plugins::opener {

// URL globs: case-sensitive over the whole text; "*" also matches "/" and a
// leading dot, "?" one character, "[...]" a class.
bool url_glob_matches(const std::string& pattern, const std::string& url);

// Path globs, matched component by component: "*" and "?" never cross "/";
// a "**" component matches any number of whole components. With
// `literal_leading_dot`, a name's leading dot is matched only by a literal
// dot in the pattern (so neither "*" nor "**" reaches hidden names).
bool path_glob_matches(const std::string& pattern, const std::string& path, bool literal_leading_dot = true);

// Whether a path component holds glob syntax.
bool has_glob_syntax(const std::string& component);

}  // namespace veloro::plugins::opener
