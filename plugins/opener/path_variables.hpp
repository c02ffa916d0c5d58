#pragma once
// Path entries may start with a variable naming a base directory, as in
// "$HOME/**" or "$APPDATA/exports/*". Names are the base-directory names in
// upper case: HOME, CONFIG, DATA, LOCALDATA, CACHE, TEMP, RUNTIMEDIR, FONTS,
// BINHOME, RESOURCES, the user directories (DESKTOP, DOCUMENTS, DOWNLOAD,
// MUSIC, PICTURES, PUBLICSHARE, TEMPLATES, VIDEOS) and the application's own
// (APPCONFIG, APPDATA, APPLOCALDATA, APPCACHE, APPLOGS).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/path/path_resolver.hpp"

namespace veloro::plugins::opener {

// A directory for a variable name (without the "$"); nothing when unknown.
using PathVariables = std::function<std::optional<std::string>(std::string_view name)>;

// The directories `resolver` finds, the path commands' own.
PathVariables session_path_variables(path::PathResolver resolver);

// The pattern with a leading "$NAME" component replaced by its directory;
// nothing when the name is unknown. Patterns without a variable are
// returned unchanged.
std::optional<std::string> expand_path_variables(const std::string& pattern, const PathVariables& variables);

}  // namespace veloro::plugins::opener
