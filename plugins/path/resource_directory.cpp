#include "plugins/path/resource_directory.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

#include "plugins/path/path_text.hpp"
#include "runtime/fatal.hpp"
#include "runtime/text/split.hpp"

namespace veloro::plugins::path {

namespace fs = std::filesystem;

namespace {

bool in_build_output(const std::string& directory) {
  std::vector<std::string_view> pieces = runtime::split(directory, '/');
  size_t count = pieces.size();
  bool under_target = (count >= 2 && pieces[count - 2] == "target") || (count >= 3 && pieces[count - 3] == "target");
  if (!under_target) return false;
  std::string marker = directory;
  push(marker, kBuildLockMarker);
  std::error_code error;
  return fs::exists(marker, error);
}

}  // namespace

std::string resource_directory(std::string_view executable, std::string_view package_name,
                               const std::optional<std::string>& appdir) {
  auto directory = dirname(executable);
  // dirname() fails only for an empty path or the root, neither of which can be an executable.
  if (!directory) fatal("failed to get exe directory");
  if (in_build_output(*directory)) return *directory;

  std::string installed = *directory;
  push(installed, "../lib/" + std::string(package_name));
  std::error_code error;
  if (fs::exists(installed, error)) {
    // Removes the ".." step: /opt/x/bin becomes /opt/x/lib plus the package name. An error here
    // falls through to the system location.
    fs::path canonical = fs::canonical(installed, error);
    if (!error) return canonical.string();
  }
  std::string system_lib = "/usr/lib/" + std::string(package_name);
  return appdir ? *appdir + system_lib : system_lib;
}

// The kernel's link names the running binary whatever argv[0] or PATH say.
Result<std::string> current_executable() {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(Error::io(error.message()));
  return executable.string();
}

}  // namespace veloro::plugins::path
