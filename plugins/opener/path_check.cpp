/*
 * Checks a path against a scope: the path is normalised once, denied entries are tried first, and
 * then one allowed entry must accept both path and program.
 */
#include "plugins/opener/path_check.hpp"

#include "plugins/opener/glob_match.hpp"
#include "plugins/opener/opener_errors.hpp"
#include "plugins/opener/scope_path.hpp"

namespace veloro::plugins::opener {

namespace {

// Variables are expanded before the pattern is normalised, so the directory put in goes through
// the same normalisation.
bool entry_matches(const PathEntry& entry, const std::string& path, const PathVariables& variables,
                   bool literal_leading_dot) {
  auto pattern = expand_path_variables(entry.pattern, variables);
  if (!pattern) return false;
  return path_glob_matches(scope_form_of_pattern(*pattern), path, literal_leading_dot);
}

}  // namespace

Result<void> check_path(const Scope& scope, const std::string& path, const std::optional<std::string>& with,
                        const PathVariables& variables) {
  auto form = scope_form_of_path(path);
  if (!form) return std::unexpected(forbidden_path(path, with));

  for (const auto& entry : scope.denied) {
    const auto* denied = std::get_if<PathEntry>(&entry);
    if (denied && entry_matches(*denied, *form, variables, false)) return std::unexpected(forbidden_path(path, with));
  }
  for (const auto& entry : scope.allowed) {
    const auto* allowed = std::get_if<PathEntry>(&entry);
    if (allowed && allowed->app.admits(with) && entry_matches(*allowed, *form, variables, true)) return {};
  }
  return std::unexpected(forbidden_path(path, with));
}

}  // namespace veloro::plugins::opener
