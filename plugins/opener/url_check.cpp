/*
 * Decides whether a URL may be opened by going through the denied entries before the allowed ones,
 * so the order within either list does not change the outcome. An empty scope refuses, with the
 * same error as a denial.
 */
#include "plugins/opener/url_check.hpp"

#include "plugins/opener/glob_match.hpp"
#include "plugins/opener/opener_errors.hpp"

namespace veloro::plugins::opener {

Result<void> check_url(const Scope& scope, const std::string& url, const std::optional<std::string>& with) {
  for (const auto& entry : scope.denied) {
    const auto* denied = std::get_if<UrlEntry>(&entry);
    if (denied && denied->app.denial_covers(with) && url_glob_matches(denied->pattern, url)) {
      return std::unexpected(forbidden_url(url, with));
    }
  }
  for (const auto& entry : scope.allowed) {
    const auto* allowed = std::get_if<UrlEntry>(&entry);
    if (allowed && allowed->app.admits(with) && url_glob_matches(allowed->pattern, url)) return {};
  }
  return std::unexpected(forbidden_url(url, with));
}

}  // namespace veloro::plugins::opener
