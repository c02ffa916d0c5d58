/*
 * Brings target paths and path patterns into one canonical form, so that comparing them as text
 * compares the same locations. A target that cannot be resolved is an error, while a pattern that
 * cannot be resolved keeps its written text.
 */
#include "plugins/opener/scope_path.hpp"

#include <filesystem>
#include <system_error>

#include "plugins/opener/glob_match.hpp"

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
  // The link itself is examined, not what it leads to. A dangling link would otherwise count as a
  // name that does not exist yet and keep its own path.
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    fs::path target = fs::read_symlink(path, error);
    if (error) return std::unexpected(error.message());
    // A relative link target counts from the link's folder: /a/link to ../b gives /a/../b, later
    // /b.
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

}  // namespace veloro::plugins::opener
