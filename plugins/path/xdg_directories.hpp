#pragma once
// The user's standard directories under the XDG Base Directory rules and
// the xdg-user-dirs file. Read from the environment on every call (nothing
// is cached), so a changed variable is seen at once; nothing when unknown.
#include <optional>
#include <string>
#include <string_view>

namespace veloro::plugins::path {

// HOME when set and not empty, else the password database's home field
// when not empty.
std::optional<std::string> home_directory();

// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME when set, not empty and
// absolute; otherwise home/.config, home/.local/share, home/.cache.
std::optional<std::string> config_home();
std::optional<std::string> data_home();
std::optional<std::string> cache_home();

// A variable's value when it is set, not empty and absolute.
std::optional<std::string> absolute_variable(const char* name);

// Directory NAME ("MUSIC", "DOWNLOAD", ...) as user-dirs.dirs in the config
// home defines it.
std::optional<std::string> user_directory(std::string_view name);

// Directory NAME as the text of a user-dirs.dirs file defines it: the first
// line `XDG_<NAME>_DIR="…"` whose quoted value is "$HOME/<rest>" (taken
// under `home`) or an absolute path. Any other value, "$HOME/" alone
// included, is passed over.
std::optional<std::string> user_directory_in(std::string_view file_text, std::string_view name,
                                             const std::optional<std::string>& home);

}  // namespace veloro::plugins::path
