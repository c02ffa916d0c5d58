/*
 * Resolves a leading "$NAME" in a path pattern through a lookup function backed by the path
 * resolver.
 */
#include "plugins/opener/path_variables.hpp"

#include <algorithm>

namespace veloro::plugins::opener {

namespace {

bool is_upper_case(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

PathVariables session_path_variables(path::PathResolver resolver) {
  return [resolver = std::move(resolver)](std::string_view name) -> std::optional<std::string> {
    auto base = path::base_directory_named(name);
    // "HOME" can resolve, but "Home" is refused even if the directory lookup knows it.
    if (!base || !is_upper_case(name)) return std::nullopt;
    auto directory = resolver.directory(*base);
    if (!directory) return std::nullopt;
    return std::move(*directory);
  };
}

std::optional<std::string> expand_path_variables(const std::string& pattern, const PathVariables& variables) {
  if (pattern.empty() || pattern.front() != '$') return pattern;
  size_t end = pattern.find('/');
  std::string name = pattern.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  // Calling an empty std::function would throw, so a missing lookup counts as an unknown name.
  auto directory = variables ? variables(name) : std::nullopt;
  if (!directory) return std::nullopt;
  return *directory + (end == std::string::npos ? "" : pattern.substr(end));
}

}  // namespace veloro::plugins::opener
