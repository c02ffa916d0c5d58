#pragma once
// The pattern syntax of opener scopes: the two glob flavours, and the
// variables a path entry may start with.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veloro::plugins::opener {

// The two glob flavours of the opener's scopes.

// URL globs: case-sensitive over the whole text; "*" also matches "/" and a
// leading dot, "?" one character, "[...]" a class.
bool url_glob_matches(const std::string& pattern, const std::string& url);

// Path globs, matched component by component: "*" and "?" never cross "/";
// a "**" component matches any number of whole components. With
// `literal_leading_dot`, a name's leading dot is matched only by a literal
// dot in the pattern (so neither "*" nor "**" reaches hidden names).
bool path_glob_matches(const std::string& pattern, const std::string& path, bool literal_leading_dot = true);

// Whether a path component holds glob syntax.
bool has_glob_syntax(const std::string& component);

// Path entries may start with a variable naming a base directory, as in
// "$HOME/**" or "$APPDATA/exports/*". Names are the base-directory names in
// upper case: HOME, CONFIG, DATA, LOCALDATA, CACHE, TEMP, RUNTIMEDIR, FONTS,
// BINHOME, RESOURCES, the user directories (DESKTOP, DOCUMENTS, DOWNLOAD,
// MUSIC, PICTURES, PUBLICSHARE, TEMPLATES, VIDEOS) and the application's own
// (APPCONFIG, APPDATA, APPLOCALDATA, APPCACHE, APPLOGS).

// A directory for a variable name (without the "$"); nothing when unknown.
using PathVariables = std::function<std::optional<std::string>(std::string_view name)>;

// The pattern with a leading "$NAME" component replaced by its directory;
// nothing when the name is unknown. Patterns without a variable are
// returned unchanged.
std::optional<std::string> expand_path_variables(const std::string& pattern, const PathVariables& variables);

}  // namespace veloro::plugins::opener
