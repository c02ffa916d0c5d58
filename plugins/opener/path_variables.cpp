#include "plugins/opener/path_variables.hpp"

#include <glib.h>

#include <cstdlib>
#include <map>

namespace veloro::plugins::opener {

namespace {

std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> text(const char* value) {
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> user_dir(GUserDirectory directory) { return text(g_get_user_special_dir(directory)); }

std::optional<std::string> under(std::optional<std::string> base, const std::string& child) {
  if (!base) return std::nullopt;
  return *base + "/" + child;
}

}  // namespace

PathVariables session_path_variables(std::string identifier) {
  return [identifier = std::move(identifier)](std::string_view name) -> std::optional<std::string> {
    auto home = [] { return text(g_get_home_dir()); };
    auto config = [] { return text(g_get_user_config_dir()); };
    auto data = [] { return text(g_get_user_data_dir()); };
    auto cache = [] { return text(g_get_user_cache_dir()); };
    if (name == "HOME") return home();
    if (name == "CONFIG") return config();
    if (name == "DATA" || name == "LOCALDATA") return data();
    if (name == "CACHE") return cache();
    if (name == "TEMP") {
      const char* tmpdir = std::getenv("TMPDIR");
      return tmpdir ? std::string(tmpdir) : std::string("/tmp");
    }
    if (name == "RUNTIMEDIR") return absolute_env("XDG_RUNTIME_DIR");
    if (name == "FONTS") return under(data(), "fonts");
    if (name == "BINHOME") {
      if (auto bin = absolute_env("XDG_BIN_HOME")) return bin;
      return under(home(), ".local/bin");
    }
    if (name == "APPCONFIG") return under(config(), identifier);
    if (name == "APPDATA" || name == "APPLOCALDATA") return under(data(), identifier);
    if (name == "APPCACHE") return under(cache(), identifier);
    if (name == "APPLOGS") return under(under(data(), identifier), "logs");

    static const std::map<std::string_view, GUserDirectory> user_dirs = {
        {"DESKTOP", G_USER_DIRECTORY_DESKTOP},     {"DOCUMENTS", G_USER_DIRECTORY_DOCUMENTS},
        {"DOWNLOAD", G_USER_DIRECTORY_DOWNLOAD},   {"MUSIC", G_USER_DIRECTORY_MUSIC},
        {"PICTURES", G_USER_DIRECTORY_PICTURES},   {"PUBLICSHARE", G_USER_DIRECTORY_PUBLIC_SHARE},
        {"TEMPLATES", G_USER_DIRECTORY_TEMPLATES}, {"VIDEOS", G_USER_DIRECTORY_VIDEOS},
    };
    if (auto it = user_dirs.find(name); it != user_dirs.end()) return user_dir(it->second);
    return std::nullopt;
  };
}

std::optional<std::string> expand_path_variables(const std::string& pattern, const PathVariables& variables) {
  if (pattern.empty() || pattern.front() != '$') return pattern;
  size_t end = pattern.find('/');
  std::string name = pattern.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  auto directory = variables ? variables(name) : std::nullopt;
  if (!directory) return std::nullopt;
  return *directory + (end == std::string::npos ? "" : pattern.substr(end));
}

}  // namespace veloro::plugins::opener
