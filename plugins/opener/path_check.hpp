#pragma once
// Which paths a call may open.
#include <optional>
#include <string>

#include "core/error.hpp"
#include "plugins/opener/opener_scope.hpp"
#include "plugins/opener/path_variables.hpp"

namespace veloro::plugins::opener {

// The path, in its scope form, is allowed when no denied path pattern
// matches it and an allowed path entry matches it whose application
// requirement admits `with` (already freed of "inAppBrowser"). Patterns
// match with literal separators and literal leading dots; a denied pattern
// also reaches hidden names. URL entries play no part, and an entry whose
// variable is unknown matches nothing. Refusal: "Not allowed to open path ...".
Result<void> check_path(const Scope& scope, const std::string& path, const std::optional<std::string>& with,
                        const PathVariables& variables);

}  // namespace veloro::plugins::opener
