// The base-directory resolver under a controlled environment: HOME and the
// XDG variables set, unset, empty or relative, a user-dirs.dirs file written
// for each case, and resource directories laid out in a temporary tree.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "plugins/opener/scope_patterns.hpp"
#include "plugins/opener/session_path_variables.hpp"
#include "plugins/path/base_directory.hpp"
#include "plugins/path/path_resolver.hpp"
#include "plugins/path/resource_directory.hpp"
#include "plugins/path/xdg_directories.hpp"

namespace veloro::plugins::path {
namespace {

namespace fs = std::filesystem;
using std::nullopt;

// Resolves directories under an environment the tests control and compares the answers with tables
// of expected strings. The fixture saves and clears the variables listed here, points HOME into a
// temporary root, and restores everything afterwards. Its helper folds a path or an error into one
// string, so a table row can expect either. Tests of the user-dirs text, the numeric codes and the
// resource layouts call their functions directly, without the fixture. A variable that a test sets
// must be in this list, or its value leaks into later tests.
const char* const kVariables[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                  "XDG_BIN_HOME",   "XDG_RUNTIME_DIR", "TMPDIR"};

// A temporary root and an environment of the test's choosing, put back afterwards.
class PathEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the pattern has to be a modifiable string;
    // afterwards it holds the name of the directory created.
    std::string pattern = (fs::temp_directory_path() / "veloro-path-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = fs::canonical(pattern);
    for (const char* name : kVariables) {
      // The value is copied before unsetenv, which may invalidate the pointer from getenv. A
      // variable that was not set gets no entry, which keeps it distinct from one set to an empty
      // string.
      if (const char* value = std::getenv(name)) saved_[name] = value;
      ::unsetenv(name);
    }
    set("HOME", home());
  }
  void TearDown() override {
    for (const char* name : kVariables) {
      auto it = saved_.find(name);
      // No saved entry means the variable was unset before the test, so it is removed again
      // instead of being set to an empty string.
      if (it == saved_.end()) {
        ::unsetenv(name);
      } else {
        ::setenv(name, it->second.c_str(), 1);
      }
    }
    fs::remove_all(root_);
  }

  static void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
  std::string home() const { return (root_ / "home").string(); }
  std::string at(const std::string& relative) const { return (root_ / relative).string(); }
  // An ofstream does not create missing directories, so the parents are made first; the home
  // directory itself exists only once something is written below it. The temporary stream closes
  // at the end of its statement, so the text is on disk before a resolver reads it.
  void write(const std::string& path, const std::string& text) const {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }

  // The resolver's answer for a code: the path or the error's message.
  static std::string resolved(BaseDirectory base, std::optional<std::string> path = nullopt) {
    // A new resolver for each call keeps one case's environment from reaching the next through
    // anything a resolver might hold.
    PathResolver resolver("com.example.notes", "notes-desktop", nullopt);
    auto result = resolver.resolve_directory(base, path);
    return result ? *result : "error: " + result.error().message();
  }

  fs::path root_;
  std::map<std::string, std::string> saved_;
};

// Each row runs with HOME and its own variables only. An XDG home that is empty or relative counts
// as unset and falls back to a directory under the home. The runtime directory has no fallback and
// becomes an error, while TMPDIR is taken as it stands, even when relative. Application
// directories append the identifier to their base: with XDG_DATA_HOME=/d the logs are in
// /d/com.example.notes/logs.
TEST_F(PathEnvironment, XdgHomesAndTheirFallbacks) {
  using D = BaseDirectory;
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    BaseDirectory base;
    std::string expected;  // "~" stands for the home directory
  };
  const std::vector<Case> cases = {
      {"home", {}, D::Home, "~"},
      {"config home unset", {}, D::Config, "~/.config"},
      {"config home absolute", {{"XDG_CONFIG_HOME", "/srv/config"}}, D::Config, "/srv/config"},
      {"config home relative is ignored", {{"XDG_CONFIG_HOME", "rel/config"}}, D::Config, "~/.config"},
      {"config home empty is ignored", {{"XDG_CONFIG_HOME", ""}}, D::Config, "~/.config"},
      {"data home unset", {}, D::Data, "~/.local/share"},
      {"local data is data", {{"XDG_DATA_HOME", "/srv/data"}}, D::LocalData, "/srv/data"},
      {"data home relative is ignored", {{"XDG_DATA_HOME", "./data"}}, D::Data, "~/.local/share"},
      {"cache home unset", {}, D::Cache, "~/.cache"},
      {"cache home absolute", {{"XDG_CACHE_HOME", "/var/cache/u"}}, D::Cache, "/var/cache/u"},
      {"cache home relative is ignored", {{"XDG_CACHE_HOME", "cache"}}, D::Cache, "~/.cache"},
      {"app config", {{"XDG_CONFIG_HOME", "/c"}}, D::AppConfig, "/c/com.example.notes"},
      {"app data", {}, D::AppData, "~/.local/share/com.example.notes"},
      {"app local data", {{"XDG_DATA_HOME", "/d"}}, D::AppLocalData, "/d/com.example.notes"},
      {"app cache", {}, D::AppCache, "~/.cache/com.example.notes"},
      {"app logs", {{"XDG_DATA_HOME", "/d"}}, D::AppLogs, "/d/com.example.notes/logs"},
      {"fonts", {}, D::Fonts, "~/.local/share/fonts"},
      {"bin home unset", {}, D::BinHome, "~/.local/bin"},
      {"bin home absolute", {{"XDG_BIN_HOME", "/opt/bin"}}, D::BinHome, "/opt/bin"},
      {"bin home relative is ignored", {{"XDG_BIN_HOME", "bin"}}, D::BinHome, "~/.local/bin"},
      {"runtime dir unset", {}, D::RuntimeDir, "error: unknown path"},
      {"runtime dir relative", {{"XDG_RUNTIME_DIR", "run/user"}}, D::RuntimeDir, "error: unknown path"},
      {"runtime dir empty", {{"XDG_RUNTIME_DIR", ""}}, D::RuntimeDir, "error: unknown path"},
      {"runtime dir absolute", {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, D::RuntimeDir, "/run/user/1000"},
      {"temp unset", {}, D::Temp, "/tmp"},
      {"temp set is used unchanged", {{"TMPDIR", "scratch/"}}, D::Temp, "scratch/"},
      {"a user directory with no user-dirs file", {}, D::Music, "error: unknown path"},
  };
  for (const auto& c : cases) {
    // Clears what the previous row set; without this, its XDG values would still apply to rows
    // that expect the fallback.
    for (const char* name : kVariables) ::unsetenv(name);
    set("HOME", home());
    for (const auto& [name, value] : c.variables) set(name.c_str(), value);
    // Only a leading "~" is replaced: "~/.config" becomes home() plus "/.config". Absolute paths
    // and error texts pass through unchanged.
    std::string expected = c.expected.starts_with("~") ? home() + c.expected.substr(1) : c.expected;
    EXPECT_EQ(resolved(c.base), expected) << c.name;
  }
}

// An empty HOME and a missing one must give the same answer, namely the home directory recorded
// for the current user.
TEST_F(PathEnvironment, HomeFallsBackToThePasswordDatabase) {
  passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  // pw_dir is checked because a std::string cannot be built from a null pointer. A null or empty
  // entry leaves no home at all, so the resolver is then expected to report an error.
  std::string database_home = entry->pw_dir ? entry->pw_dir : "";
  std::string expected = database_home.empty() ? "error: unknown path" : database_home;
  set("HOME", "");
  EXPECT_EQ(resolved(BaseDirectory::Home), expected);
  ::unsetenv("HOME");
  EXPECT_EQ(resolved(BaseDirectory::Home), expected);
}

TEST_F(PathEnvironment, UserDirectoriesComeFromTheConfigHome) {
  // Found through XDG_CONFIG_HOME when it is absolute, else through ~/.config.
  const std::string file_text =
      "# written by hand\n"
      "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
      "XDG_DOCUMENTS_DIR=\"/srv/documents\"\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"
      "XDG_PICTURES_DIR=$HOME/Pictures\n"
      "XDG_VIDEOS_DIR=\"Videos\"\n"
      "  XDG_DESKTOP_DIR \t=  \"$HOME/My Desktop\"  \n"
      "# XDG_TEMPLATES_DIR=\"/templates\"\n"
      "XDG_PUBLICSHARE_DIR=\"relative\"\n"
      "XDG_PUBLICSHARE_DIR=\"/srv/public\"\n"
      "XDG_PUBLICSHARE_DIR=\"/srv/later\"\n";
  using D = BaseDirectory;
  // An unusable line does not end the search: the relative PUBLICSHARE entry is skipped, the next
  // one gives /srv/public, and the third is not reached. Blanks around the key, the equals sign
  // and the quoted value are accepted, as the DESKTOP line shows, and a space inside the quotes is
  // kept.
  const std::vector<std::pair<BaseDirectory, std::string>> expected = {
      {D::Music, home() + "/Music"},
      {D::Documents, "/srv/documents"},
      {D::Download, "error: unknown path"},  // "$HOME/" alone disables it
      {D::Pictures, "error: unknown path"},  // not quoted
      {D::Videos, "error: unknown path"},    // neither under $HOME nor absolute
      {D::Desktop, home() + "/My Desktop"},
      {D::Templates, "error: unknown path"},  // commented out
      {D::PublicShare, "/srv/public"},        // the first usable line
  };
  // The same text is tried in both places. The second round sets a relative XDG_CONFIG_HOME, so
  // finding the file proves that the fallback to ~/.config was taken.
  for (bool through_variable : {true, false}) {
    SCOPED_TRACE(through_variable ? "XDG_CONFIG_HOME" : "~/.config");
    std::string config = through_variable ? at("config") : home() + "/.config";
    if (through_variable) {
      set("XDG_CONFIG_HOME", config);
    } else {
      set("XDG_CONFIG_HOME", "config");  // relative: ignored
    }
    write(config + "/user-dirs.dirs", file_text);
    for (const auto& [base, path] : expected) EXPECT_EQ(resolved(base), path) << name_of(base);
    // Removed so that the file from the first round cannot answer for the second.
    fs::remove(config + "/user-dirs.dirs");
  }
}

// The key is given without its XDG_ prefix and _DIR suffix. With no home, an entry under $HOME
// gives nothing while an absolute one still counts.
TEST(UserDirsFile, WithoutAHomeOnlyAbsoluteEntriesCount) {
  const std::string text = "XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_VIDEOS_DIR=\"/srv/videos\"\n";
  EXPECT_EQ(user_directory_in(text, "MUSIC", nullopt), nullopt);
  EXPECT_EQ(user_directory_in(text, "VIDEOS", nullopt), "/srv/videos");
  EXPECT_EQ(user_directory_in(text, "MUSIC", "/home/u"), "/home/u/Music");
  // What follows "$HOME/" here is "/srv/m", itself absolute, so it replaces the home just as an
  // absolute path does when joined to a base.
  EXPECT_EQ(user_directory_in("XDG_MUSIC_DIR=\"$HOME//srv/m\"", "MUSIC", "/home/u"), "/srv/m");
  // A value with an opening quote only, or a line with no equals sign, gives no directory.
  EXPECT_EQ(user_directory_in("XDG_MUSIC_DIR=\"", "MUSIC", "/home/u"), nullopt);
  EXPECT_EQ(user_directory_in("XDG_MUSIC_DIR", "MUSIC", "/home/u"), nullopt);
}

TEST_F(PathEnvironment, ResolveDirectoryPushesThePath) {
  using D = BaseDirectory;
  set("XDG_DATA_HOME", "/d");
  PathResolver resolver("com.example.notes", "notes-desktop", nullopt);
  // The resource directory depends on where the test executable lies, so it is asked for first and
  // the expected paths are built on it.
  auto resources = resolver.directory(D::Resources);
  ASSERT_TRUE(resources) << resources.error().message();
  // Most bases join the path as it is. Resources rewrites it piece by piece: a leading "/" becomes
  // _root_, ".." becomes _up_, and "." and doubled slashes vanish, so "/etc/./passwd/.." ends as
  // _root_/etc/passwd/_up_ below the resource directory. An empty path is not the same as no path,
  // since it adds a trailing slash. When the base itself is unknown, the error stands whatever the
  // path.
  const std::vector<std::tuple<BaseDirectory, std::optional<std::string>, std::string>> cases = {
      {D::AppData, nullopt, "/d/com.example.notes"},
      {D::AppData, "notes.txt", "/d/com.example.notes/notes.txt"},
      {D::AppData, "/etc", "/etc"},  // an absolute path replaces the base
      {D::AppData, "a/../b", "/d/com.example.notes/a/../b"},  // not normalised
      {D::AppData, "", "/d/com.example.notes/"},
      {D::Resources, "../x", *resources + "/_up_/x"},
      {D::Resources, "/etc/./passwd/..", *resources + "/_root_/etc/passwd/_up_"},
      {D::Resources, "./icons//a.png", *resources + "/icons/a.png"},
      {D::Resources, ".", *resources + "/"},
      {D::RuntimeDir, "x", "error: unknown path"},
  };
  for (const auto& [base, path, expected] : cases) {
    EXPECT_EQ(resolved(base, path), expected) << name_of(base) << " " << path.value_or("(none)");
  }
}

// Reading a code takes two steps with different errors. The value must first be an integer that
// fits u16, then one of the known codes: 65535 passes the first step and fails the second with the
// list, while 65536 fails the first. A string, a fraction or null is a type error, even when the
// string spells a valid number.
TEST(BaseDirectoryCode, OnlyOneToTwentyThree) {
  const std::string expected_list =
      ", expected one of: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23";
  // As the page's JSON text arrives.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1", "Music"},
      {"11", "Resources"},
      {"14", "AppData"},
      {"23", "Templates"},
      {"0", "invalid value: 0" + expected_list},
      {"24", "invalid value: 24" + expected_list},
      {"65535", "invalid value: 65535" + expected_list},
      {"65536", "invalid value: integer `65536`, expected u16"},
      {"-1", "invalid value: integer `-1`, expected u16"},
      {"\"1\"", "invalid type: string \"1\", expected u16"},
      {"1.5", "invalid type: floating point `1.5`, expected u16"},
      {"null", "invalid type: null, expected u16"},
  };
  for (const auto& [text, expected] : cases) {
    auto read = read_base_directory(nlohmann::json::parse(text));
    EXPECT_EQ(read ? std::string(name_of(*read)) : read.error(), expected) << text;
  }
}

// The layouts are tried in order. A marked directory below target, one or two levels down, is its
// own resource directory. Otherwise lib/notes-desktop beside the executable's bin is used if it
// exists, then usr/lib under the appdir if one is given, and last /usr/lib/notes-desktop.
TEST(ResourceDirectory, Layouts) {
  std::string pattern = (fs::temp_directory_path() / "veloro-resources-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  // The answers come back with links resolved, so the root must be canonical too, or the expected
  // paths would differ wherever the temporary directory is reached through a link.
  const fs::path root = fs::canonical(pattern);
  auto make = [&](const std::string& relative) { fs::create_directories(root / relative); };
  // The marker is an empty file, so its presence alone counts. The directory must have been made
  // before, as the stream would not create it.
  auto mark = [&](const std::string& relative) { std::ofstream(root / relative / kBuildLockMarker) << ""; };
  make("dev/target/debug");
  mark("dev/target/debug");
  make("dev/target/linux-x64/release");
  mark("dev/target/linux-x64/release");
  make("dev/target/unmarked");
  make("flat/target");
  mark("flat/target");
  make("prefix/bin");
  make("prefix/lib/notes-desktop");
  // A second way to the same installation: an executable started through linked/bin must be
  // answered with the path under prefix.
  fs::create_directory_symlink(root / "prefix", root / "linked");
  make("bare/bin");

  // Given to two cases: with prefix/lib/notes-desktop present it is passed over, and with the bare
  // layout it is used. The test does not create this directory.
  const std::optional<std::string> appdir = "/tmp/.mount_notes";
  struct Case {
    std::string executable;
    std::optional<std::string> appdir;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {(root / "dev/target/debug/notes").string(), nullopt, (root / "dev/target/debug").string()},
      {(root / "dev/target/linux-x64/release/notes").string(), nullopt,
       (root / "dev/target/linux-x64/release").string()},
      {(root / "dev/target/unmarked/notes").string(), nullopt, "/usr/lib/notes-desktop"},  // no lock marker
      {(root / "flat/target/notes").string(), nullopt, "/usr/lib/notes-desktop"},  // directly in target
      {(root / "prefix/bin/notes").string(), nullopt, (root / "prefix/lib/notes-desktop").string()},
      {(root / "linked/bin/notes").string(), appdir, (root / "prefix/lib/notes-desktop").string()},  // canonical
      {(root / "bare/bin/notes").string(), appdir, "/tmp/.mount_notes/usr/lib/notes-desktop"},
      {(root / "bare/bin/notes").string(), nullopt, "/usr/lib/notes-desktop"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resource_directory(c.executable, "notes-desktop", c.appdir), c.expected) << c.executable;
  }
  fs::remove_all(root);
}

// The root directory has no parent to serve as the executable's directory. EXPECT_DEATH runs the
// call in a child process and matches the text against its error output, so the test program
// itself goes on.
TEST(ResourceDirectoryDeathTest, AnExecutableWithoutADirectoryIsFatal) {
  EXPECT_DEATH(resource_directory("/", "notes-desktop", nullopt), "failed to get exe directory");
}

// Path variables in opener patterns must agree with the directories the resolver gives, including
// its failures, which appear as no value.
TEST_F(PathEnvironment, OpenerVariablesUseTheSameResolver) {
  set("XDG_DATA_HOME", "/d");
  PathResolver resolver("com.example.notes", "notes-desktop", nullopt);
  auto variables = opener::session_path_variables(resolver);
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"HOME", home()},
      {"APPDATA", "/d/com.example.notes"},
      {"APPLOGS", "/d/com.example.notes/logs"},
      {"RESOURCES", resolver.directory(BaseDirectory::Resources).value_or("?")},
      {"TEMP", "/tmp"},
      {"RUNTIMEDIR", nullopt},  // unset: unknown
      {"MUSIC", nullopt},       // no user-dirs file
      {"appdata", nullopt},     // names are upper case
      {"NOWHERE", nullopt},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(variables(name), expected) << name;
  EXPECT_EQ(opener::expand_path_variables("$APPDATA/exports/*", variables), "/d/com.example.notes/exports/*");
  EXPECT_EQ(opener::expand_path_variables("$RUNTIMEDIR/**", variables), nullopt);
}

}  // namespace
}  // namespace veloro::plugins::path
