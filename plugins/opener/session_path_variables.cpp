/*
 * Provides the variable lookup for path scopes as a function that owns its resolver and asks it
 * anew at each lookup of a known name.
 */
#include "plugins/opener/session_path_variables.hpp"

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
    // base_directory_named accepts any case, so this check is what makes "$home" unknown.
    if (!base || !is_upper_case(name)) return std::nullopt;
    auto directory = resolver.directory(*base);
    if (!directory) return std::nullopt;
    return std::move(*directory);
  };
}

}  // namespace veloro::plugins::opener
