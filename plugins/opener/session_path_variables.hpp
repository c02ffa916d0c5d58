#pragma once
// The "$NAME" variables of the opener's path scopes, read from the path
// plugin's resolver. Apart from the pattern code, which needs no application.
#include "plugins/opener/scope_patterns.hpp"
#include "plugins/path/path_resolver.hpp"

namespace veloro::plugins::opener {

// The directories `resolver` finds, the path commands' own.
PathVariables session_path_variables(path::PathResolver resolver);

}  // namespace veloro::plugins::opener
