/*
 * Finds the directory behind a base-directory code and joins a given path to it. directory does
 * the lookup, and resolve_directory adds the path to its result. A lookup that finds nothing
 * travels through the helpers as an empty optional until directory turns it into an error. A
 * resolver stores only the application's names and its appdir, so the other locations are looked
 * up on each call.
 */
#include "plugins/path/path_resolver.hpp"

#include <cstdlib>

#include "core/app/app_handle.hpp"
#include "core/app/app_manager.hpp"
#include "core/app/env.hpp"
#include "plugins/path/path_text.hpp"
#include "plugins/path/resource_directory.hpp"
#include "plugins/path/xdg_directories.hpp"

namespace veloro::plugins::path {

namespace {

using D = BaseDirectory;

// An empty base stays empty, so calls can be nested without checking each step.
std::optional<std::string> under(std::optional<std::string> base, std::string_view child) {
  if (base) push(*base, child);
  return base;
}

std::string temp_directory() {
  const char* tmpdir = std::getenv("TMPDIR");
  // Only an unset TMPDIR gives /tmp; a set value is used as it stands.
  return tmpdir ? std::string(tmpdir) : std::string("/tmp");
}

std::optional<std::string> bin_home() {
  if (auto bin = absolute_variable("XDG_BIN_HOME")) return bin;
  return under(home_directory(), ".local/bin");
}

// The rewrite that keeps a path under the resource directory.
std::string inside_resources(std::string_view path) {
  // "../a/./b" becomes "_up_/a/b" and "/etc/x" becomes "_root_/etc/x", so no root or parent
  // component is left to lead out of the directory.
  std::string rewritten;
  for (const auto& part : components(path)) {
    switch (part.kind) {
      case Component::Kind::Root:
        push(rewritten, "_root_");
        break;
      case Component::Kind::Parent:
        push(rewritten, "_up_");
        break;
      case Component::Kind::Current:
        break;
      case Component::Kind::Normal:
        push(rewritten, part.text);
        break;
    }
  }
  return rewritten;
}

}  // namespace

PathResolver::PathResolver(std::string identifier, std::string package_name, std::optional<std::string> appdir)
    : identifier_(std::move(identifier)), package_name_(std::move(package_name)), appdir_(std::move(appdir)) {}

PathResolver PathResolver::for_app(const AppHandle& app) {
  // Built-in plugins are set up before the environment record is managed;
  // both read the same start-time environment.
  const Env* env = app.try_state<Env>();
  std::optional<std::string> appdir = env ? env->appdir : Env::from_process().appdir;
  return PathResolver(app.manager().config().identifier, app.context().package_info.crate_name, std::move(appdir));
}

Result<std::string> PathResolver::directory(BaseDirectory base) const {
  std::optional<std::string> found;
  switch (base) {
    case D::Music: found = user_directory("MUSIC"); break;
    case D::Cache: found = cache_home(); break;
    case D::Config: found = config_home(); break;
    case D::Data:
    case D::LocalData: found = data_home(); break;
    case D::Documents: found = user_directory("DOCUMENTS"); break;
    case D::Download: found = user_directory("DOWNLOAD"); break;
    case D::Pictures: found = user_directory("PICTURES"); break;
    case D::PublicShare: found = user_directory("PUBLICSHARE"); break;
    case D::Videos: found = user_directory("VIDEOS"); break;
    case D::Resources: {
      auto executable = current_executable();
      // Failure to find the executable is returned as its own error, not as an unknown path.
      if (!executable) return std::unexpected(executable.error());
      found = resource_directory(*executable, package_name_, appdir_);
      break;
    }
    case D::Temp: found = temp_directory(); break;
    case D::AppConfig: found = under(config_home(), identifier_); break;
    case D::AppData:
    case D::AppLocalData: found = under(data_home(), identifier_); break;
    case D::AppCache: found = under(cache_home(), identifier_); break;
    // With data home /home/me/.local/share and identifier com.example.app this is
    // /home/me/.local/share/com.example.app/logs.
    case D::AppLogs: found = under(under(data_home(), identifier_), "logs"); break;
    case D::Desktop: found = user_directory("DESKTOP"); break;
    case D::BinHome: found = bin_home(); break;
    case D::Fonts: found = under(data_home(), "fonts"); break;
    case D::Home: found = home_directory(); break;
    case D::RuntimeDir: found = absolute_variable("XDG_RUNTIME_DIR"); break;
    case D::Templates: found = user_directory("TEMPLATES"); break;
  }
  // Covers a lookup that found nothing as well as a code outside the enum, which matches no case.
  if (!found) return std::unexpected(Error::unknown_path());
  return std::move(*found);
}

Result<std::string> PathResolver::resolve_directory(BaseDirectory base, const std::optional<std::string>& path) const {
  auto directory = this->directory(base);
  if (!directory || !path) return directory;
  // Only resource paths are rewritten; for the other bases the path is pushed as given.
  push(*directory, base == D::Resources ? inside_resources(*path) : *path);
  return directory;
}

PathResolver path_resolver(const AppHandle& app) {
  // The caller gets a copy, so it holds no reference into managed state.
  if (const auto* managed = app.try_state<PathResolver>()) return *managed;
  return PathResolver::for_app(app);
}

}  // namespace veloro::plugins::path
