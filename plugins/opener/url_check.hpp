#pragma once
// Which URLs a call may open.
#include <optional>
#include <string>

#include "core/error.hpp"
#include "plugins/opener/opener_scope.hpp"

namespace veloro::plugins::opener {

// Denials first: a matching denied URL entry refuses. Otherwise some allowed
// URL entry must match both the URL text and the program named in `with`
// (already freed of "inAppBrowser"). Path entries play no part. Refusal:
// "Not allowed to open url ...".
Result<void> check_url(const Scope& scope, const std::string& url, const std::optional<std::string>& with);

}  // namespace veloro::plugins::opener
