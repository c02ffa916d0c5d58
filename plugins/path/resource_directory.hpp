#pragma once
// Where an application's bundled resources live, found from the running
// executable's location.
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace veloro::plugins::path {

// The file the build leaves in its output directory; an executable next to
// it runs from the build tree.
inline constexpr std::string_view kBuildLockMarker = ".veloro-build.lock";

// For the executable at `executable`:
// - its own directory when that is a build output directory ("…/target/debug",
//   "…/target/<platform>/release") holding the build lock marker;
// - else "<its directory>/../lib/<package>" made canonical, when it exists;
// - else "<appdir>/usr/lib/<package>" under an AppImage, or "/usr/lib/<package>".
// An executable path without a directory ("/") is a fatal error.
std::string resource_directory(std::string_view executable, std::string_view package_name,
                               const std::optional<std::string>& appdir);

// The running program's path, from /proc/self/exe.
Result<std::string> current_executable();

}  // namespace veloro::plugins::path
