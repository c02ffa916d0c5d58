#pragma once
// The opener's record in managed state, put there when the plugin is
// initialised; its commands refuse to run without it.
#include "plugins/opener/path_variables.hpp"

namespace veloro::plugins::opener {

struct OpenerState {
  // How "$NAME" at the start of a path entry is resolved.
  PathVariables path_variables;
};

}  // namespace veloro::plugins::opener
