#pragma once
// Checking a URL or a path against a scope, and the forms in which paths
// and path patterns are compared.
#include <expected>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "plugins/opener/opener_scope.hpp"
#include "plugins/opener/scope_patterns.hpp"

namespace veloro::plugins::opener {

// The forms in which target paths and path patterns are compared.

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

// Which URLs a call may open.

// Denials first: a matching denied URL entry refuses. Otherwise some allowed
// URL entry must match both the URL text and the program named in `with`
// (already freed of "inAppBrowser"). Path entries play no part. Refusal:
// "Not allowed to open url ...".
Result<void> check_url(const Scope& scope, const std::string& url, const std::optional<std::string>& with);

// Which paths a call may open.

// The path, in its scope form, is allowed when no denied path pattern
// matches it and an allowed path entry matches it whose application
// requirement admits `with` (already freed of "inAppBrowser"). Patterns
// match with literal separators and literal leading dots; a denied pattern
// also reaches hidden names. URL entries play no part, and an entry whose
// variable is unknown matches nothing. Refusal: "Not allowed to open path ...".
Result<void> check_path(const Scope& scope, const std::string& path, const std::optional<std::string>& with,
                        const PathVariables& variables);

}  // namespace veloro::plugins::opener
