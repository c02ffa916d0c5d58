/*
 * Decides whether a URL or path may be opened under a scope, refusing unless an allowed entry
 * matches. Both checks go through the denied entries before the allowed ones and skip entries of
 * the other kind. For paths, the target and the literal start of a pattern are first made
 * canonical at the time of the check, so the result depends on the links present at that moment.
 */
#include "plugins/opener/scope_checks.hpp"

#include <filesystem>
#include <system_error>

#include "plugins/opener/opener_errors.hpp"
#include "plugins/opener/scope_patterns.hpp"

namespace veloro::plugins::opener {

namespace fs = std::filesystem;

namespace {

std::expected<fs::path, std::string> canonical_form(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  if (error) return std::unexpected(error.message());
  return result;
}

}  // namespace

std::expected<std::string, std::string> scope_form_of_path(const std::string& text) {
  if (text.empty()) return text;
  fs::path path(text);
  std::error_code error;
  // weakly_canonical keeps the name of a link whose target does not exist, so the link is read
  // here first. With /home/me/a linked to a missing /etc/new, the form is /etc/new and not
  // /home/me/a.
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    fs::path target = fs::read_symlink(path, error);
    if (error) return std::unexpected(error.message());
    // A relative target counts from the link's own directory.
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  auto canonical = canonical_form(path);
  if (!canonical) return std::unexpected(canonical.error());
  return canonical->string();
}

std::string scope_form_of_pattern(const std::string& pattern) {
  // Split after the last separator that precedes the first glob component.
  size_t literal_end = 0;  // length of the literal prefix
  size_t start = 0;
  while (start <= pattern.size()) {
    size_t end = pattern.find('/', start);
    if (end == std::string::npos) end = pattern.size();
    if (has_glob_syntax(pattern.substr(start, end - start))) break;
    literal_end = end;
    start = end + 1;
  }
  std::string prefix = pattern.substr(0, literal_end);
  if (prefix.empty()) return pattern;
  auto canonical = canonical_form(prefix);
  if (!canonical) return pattern;
  std::string rest = pattern.substr(literal_end);
  std::string head = canonical->string();
  if (!rest.empty() && !head.empty() && head.back() == '/' && rest.front() == '/') head.pop_back();
  return head + rest;
}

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

namespace {

bool entry_matches(const PathEntry& entry, const std::string& path, const PathVariables& variables,
                   bool literal_leading_dot) {
  // Expansion must come first: canonicalising needs the real directory, not the text "$HOME".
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
