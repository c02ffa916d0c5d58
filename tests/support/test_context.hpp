#pragma once
// A compiled-in context made in code, for tests that need an application
// without going through the generator.
#include <vector>

#include "core/context.hpp"

namespace veloro::test {

// A context with the given windows, a 32 x 32 default icon and no assets;
// the identifier names a data directory under $XDG_DATA_HOME.
Context make_context(std::vector<config::WindowConfig> windows = {});

// A window record with a label and, optionally, a URL.
config::WindowConfig window_config(std::string label, std::string title = "Veloro App");

}  // namespace veloro::test
