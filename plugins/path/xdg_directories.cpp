/*
 * Answers where the user's home, config, data, cache and named directories are, giving nothing
 * when no source yields a usable path. A base directory comes from an absolute variable, else from
 * a fixed child of the home directory, which itself falls back to the password database. A named
 * directory chains further: the config home locates user-dirs.dirs, and its text goes, with the
 * home directory, to a parser that touches neither environment nor disk.
 */
#include "plugins/path/xdg_directories.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "plugins/path/path_text.hpp"

namespace veloro::plugins::path {

namespace {

std::optional<std::string> password_database_home() {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it has no size to suggest; 16384 bytes are used then.
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A uid without an entry gives a return value of 0 with `found` left null, so both are tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
  if (!found->pw_dir || !*found->pw_dir) return std::nullopt;
  // pw_dir points into `buffer`, so the text must be copied before the buffer goes away.
  return std::string(found->pw_dir);
}

std::optional<std::string> under_home(const char* child) {
  auto home = home_directory();
  if (!home) return std::nullopt;
  push(*home, child);
  return home;
}

std::optional<std::string> xdg_home(const char* variable, const char* fallback) {
  if (auto value = absolute_variable(variable)) return value;
  return under_home(fallback);
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\r";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // For " ab\r" the first kept index is 1 and the last is 2, so the length is 2 - 1 + 1 = 2.
  // Dropping "\r" lets files with CRLF line ends parse too.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The directory a quoted value names, or nothing for a form that is passed over.
std::optional<std::string> directory_of_value(std::string_view value, const std::optional<std::string>& home) {
  // The size test comes first because a lone quote is both front and back, and size() - 2 would
  // then wrap around.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  std::string_view inside = value.substr(1, value.size() - 2);
  constexpr std::string_view home_prefix = "$HOME/";
  if (inside.starts_with(home_prefix)) {
    std::string_view rest = inside.substr(home_prefix.size());
    if (rest.empty() || !home) return std::nullopt;  // "$HOME/" alone disables the entry
    std::string directory = *home;
    push(directory, rest);
    return directory;
  }
  if (is_absolute(inside)) return std::string(inside);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> home_directory() {
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home);
  return password_database_home();
}

std::optional<std::string> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !is_absolute(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> config_home() { return xdg_home("XDG_CONFIG_HOME", ".config"); }
std::optional<std::string> data_home() { return xdg_home("XDG_DATA_HOME", ".local/share"); }
std::optional<std::string> cache_home() { return xdg_home("XDG_CACHE_HOME", ".cache"); }

std::optional<std::string> user_directory(std::string_view name) {
  auto config = config_home();
  if (!config) return std::nullopt;
  push(*config, "user-dirs.dirs");
  std::ifstream file(*config, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return user_directory_in(text, name, home_directory());
}

std::optional<std::string> user_directory_in(std::string_view file_text, std::string_view name,
                                             const std::optional<std::string>& home) {
  const std::string key = "XDG_" + std::string(name) + "_DIR";
  size_t start = 0;
  while (start < file_text.size()) {
    size_t end = file_text.find('\n', start);
    if (end == std::string_view::npos) end = file_text.size();
    std::string_view line = file_text.substr(start, end - start);
    // When the last line has no newline, `end` is the text's size and this step goes one past it,
    // which ends the loop.
    start = end + 1;
    size_t equals = line.find('=');
    // The whole trimmed key must match, so a commented line such as "#XDG_MUSIC_DIR=..." is
    // skipped.
    if (equals == std::string_view::npos || trimmed(line.substr(0, equals)) != key) continue;
    // An unusable value doesn't end the search: a later line with the same key can still define
    // the directory.
    if (auto defined = directory_of_value(trimmed(line.substr(equals + 1)), home)) return defined;
  }
  return std::nullopt;
}

}  // namespace veloro::plugins::path
