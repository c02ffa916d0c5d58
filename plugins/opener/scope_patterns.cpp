/*
 * Matches opener patterns against URLs and paths with fnmatch, and expands the variable at the
 * start of a path pattern. A URL is matched as one string, while a path is split into components
 * that match_from walks in step with the pattern, so "*" cannot cross a separator. Nothing here
 * reads the file system; directories for variables come from the function passed in.
 */
#include "plugins/opener/scope_patterns.hpp"

#include <fnmatch.h>

#include <vector>

#include "runtime/text/split.hpp"

namespace veloro::plugins::opener {

bool url_glob_matches(const std::string& pattern, const std::string& url) {
  return ::fnmatch(pattern.c_str(), url.c_str(), 0) == 0;
}

bool has_glob_syntax(const std::string& component) {
  // The backslash counts because fnmatch treats it as an escape, so such a component is not a
  // plain file name.
  return component.find_first_of("*?[\\") != std::string::npos;
}

namespace {

// Components of a path; an absolute path starts with an empty component, so
// absolute and relative never match each other. Repeated and trailing
// separators add nothing.
std::vector<std::string> components(const std::string& text) {
  std::vector<std::string> parts;
  if (!text.empty() && text.front() == '/') parts.emplace_back();
  for (std::string_view part : runtime::split(text, '/')) {
    if (!part.empty()) parts.emplace_back(part);
  }
  return parts;
}

bool component_matches(const std::string& pattern, const std::string& name, bool literal_leading_dot) {
  return ::fnmatch(pattern.c_str(), name.c_str(), literal_leading_dot ? FNM_PERIOD : 0) == 0;
}

bool hidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

bool match_from(const std::vector<std::string>& pattern, size_t p, const std::vector<std::string>& path, size_t s,
                bool literal_leading_dot) {
  while (p < pattern.size()) {
    if (pattern[p] == "**") {
      // Try the rest of the pattern after consuming 0, 1, 2 ... components.
      for (size_t next = s;; ++next) {
        if (match_from(pattern, p + 1, path, next, literal_leading_dot)) return true;
        if (next == path.size()) return false;
        if (literal_leading_dot && hidden(path[next])) return false;
      }
    }
    if (s == path.size()) return false;
    bool root_pattern = pattern[p].empty();
    bool root_path = path[s].empty();
    // Keeps the empty root marker from reaching fnmatch, where "*" would match it.
    if (root_pattern != root_path) return false;
    if (!root_pattern && !component_matches(pattern[p], path[s], literal_leading_dot)) return false;
    ++p;
    ++s;
  }
  return s == path.size();
}

}  // namespace

bool path_glob_matches(const std::string& pattern, const std::string& path, bool literal_leading_dot) {
  return match_from(components(pattern), 0, components(path), 0, literal_leading_dot);
}

std::optional<std::string> expand_path_variables(const std::string& pattern, const PathVariables& variables) {
  if (pattern.empty() || pattern.front() != '$') return pattern;
  size_t end = pattern.find('/');
  std::string name = pattern.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  auto directory = variables ? variables(name) : std::nullopt;
  if (!directory) return std::nullopt;
  return *directory + (end == std::string::npos ? "" : pattern.substr(end));
}

}  // namespace veloro::plugins::opener
