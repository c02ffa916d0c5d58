#pragma once
// The one place where base directories are resolved, for pages (the
// `resolve_directory` command) and for native code alike. Kept in managed
// state by the path plugin; cheap to copy and safe to share between threads
// (it holds only the application's names and reads the environment anew on
// every call).
#include <optional>
#include <string>

#include "core/error.hpp"
#include "plugins/path/base_directory.hpp"

namespace veloro {
class AppHandle;
}

namespace veloro::plugins::path {

class PathResolver {
 public:
  // `identifier` names the application's own directories, `package_name`
  // its resource directory; `appdir` is APPDIR as captured at start.
  PathResolver(std::string identifier, std::string package_name, std::optional<std::string> appdir);

  // For the application behind `app`: its configuration's identifier, its
  // package name and the environment record of its start.
  static PathResolver for_app(const AppHandle& app);

  // The directory, or "unknown path" when this system has none.
  Result<std::string> directory(BaseDirectory base) const;

  // The directory with `path` pushed onto it, not normalised. Under the
  // resource directory `path` is first rewritten so it stays inside: the
  // root becomes "_root_", ".." becomes "_up_" and "." is dropped.
  Result<std::string> resolve_directory(BaseDirectory base, const std::optional<std::string>& path) const;

 private:
  std::string identifier_;
  std::string package_name_;
  std::optional<std::string> appdir_;
};

// The resolver in the application's managed state, or one made for it when
// the path plugin has not put one there.
PathResolver path_resolver(const AppHandle& app);

}  // namespace veloro::plugins::path
