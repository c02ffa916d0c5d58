// The path commands called by a real page through the bridge: answers,
// the errors with their exact messages, argument errors naming the key, and
// the separator constants the plugin's page script defines.
#include <gtest/gtest.h>

#include "plugins/path/path_commands.hpp"
#include "window_app_fixture.hpp"

namespace veloro::test {
namespace {

// Calls a table of path commands from inside a page and compares the printed answers with the
// expected ones, line for line. The home and data directories are pointed into a fresh temporary
// directory before the app starts, so answers that hold a path can be worked out in advance. The
// scenario prints one line for the separator constants and then one for each case. The checks
// after it rebuild that list from the same table, so both sides must keep the same order.
TEST(PathPages, AnswersAndErrors) {
  std::string pattern = (std::filesystem::temp_directory_path() / "veloro-path-pages-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  // mkdtemp has replaced the six X's in place, so pattern now names a directory that exists, as
  // canonical requires.
  const std::string root = std::filesystem::canonical(pattern).string();
  const std::string data = root + "/data";
  const std::string identifier = make_context().config.identifier;

  const std::string codes = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23";
  struct Case {
    const char* command;
    // JavaScript source rather than JSON: keys stand unquoted, and one case builds a typed array
    // to send a bytes payload.
    std::string args;
    std::string answer;
  };
  // dump keeps the JSON quotes, so ok("gz") is `ok "gz"` while ok(true) is `ok true`.
  auto ok = [](const nlohmann::json& value) { return "ok " + value.dump(); };
  auto error = [](const std::string& message) { return "error " + nlohmann::json(message).dump(); };
  // Code 22 is in the accepted list, so it fails with "unknown path", while 0 is refused as an
  // argument and gets the whole list.
  const std::vector<Case> cases = {
      {"resolve_directory", "{directory: 14, path: 'notes.txt'}", ok(data + "/" + identifier + "/notes.txt")},
      {"resolve_directory", "{directory: 17, path: null}", ok(data + "/" + identifier + "/logs")},
      {"resolve_directory", "{directory: 14, path: '/etc'}", ok("/etc")},
      {"resolve_directory", "{directory: 22}", error("unknown path")},
      {"resolve_directory", "{directory: 0}",
       error("invalid args `directory` for command `resolve_directory`: invalid value: 0, expected one of: " + codes)},
      {"resolve_directory", "{path: 'x'}",
       error("invalid args `directory` for command `resolve_directory`: command resolve_directory missing required "
             "key directory")},
      {"resolve_directory", "{directory: 14, path: 5}",
       error("invalid args `path` for command `resolve_directory`: invalid type: integer `5`, expected a string")},
      {"resolve", "{paths: ['/foo/bar', '/tmp/file', 'baz']}", ok("/tmp/file/baz")},
      {"normalize", "{path: 'a/./b/../c/'}", ok("a/c/")},
      {"normalize", "new Uint8Array([1, 2])",
       error("invalid args `path` for command `normalize`: command normalize expected a value for key path but the "
             "IPC call used a bytes payload")},
      {"join", "{paths: ['a', 'b/', '/c', '../d']}", ok("a/b/d")},
      {"join", "{paths: []}", ok(".")},
      {"join", "{paths: 'a'}",
       error("invalid args `paths` for command `join`: invalid type: string \"a\", expected a sequence")},
      {"join", "{paths: ['a', 1]}",
       error("invalid args `paths` for command `join`: invalid type: integer `1`, expected a string")},
      {"dirname", "{path: 'file'}", ok("")},
      {"dirname", "{path: '/'}", error("path does not have a parent")},
      {"extname", "{path: 'archive.tar.gz'}", ok("gz")},
      {"extname", "{path: '.bashrc'}", error("path does not have an extension")},
      {"basename", "{path: 'dir/file.txt', ext: '.txt'}", ok("file")},
      {"basename", "{path: 'dir/file.txt', ext: 'txt'}", ok("file.")},
      {"basename", "{path: '/'}", error("path does not have a basename")},
      {"basename", "{path: 'a', ext: 3}",
       error("invalid args `ext` for command `basename`: invalid type: integer `3`, expected a string")},
      {"is_absolute", "{path: '/etc'}", ok(true)},
      {"is_absolute", "{path: 'etc'}", ok(false)},
      {"is_absolute", "'/etc'",  // a JSON body, but not an object
       error("invalid args `path` for command `is_absolute`: command is_absolute missing required key path")},
  };

  std::vector<std::string> grants;
  // The same "plugin:path|name" spelling is used for the invoke calls below.
  for (const auto& name : plugins::path::path_commands().names()) grants.push_back("plugin:path|" + name);
  auto result = run_scenario(
      [&] {
        ::setenv("HOME", (root + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        run_window_app({.extra_grants = grants}, [&](const AppHandle&, Page& page) {
          auto constants = page.eval("JSON.stringify(window.__VELORO_INTERNALS__.plugins.path)");
          say("constants %s", constants.value_or("?").c_str());
          for (const auto& c : cases) say("%s", page.invoke(std::string("plugin:path|") + c.command, c.args).c_str());
        });
      },
      120s);
  // Removed before the assertions, because a failing ASSERT leaves the test at once and would
  // leave the directory behind.
  std::filesystem::remove_all(root);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  // The page already returns a JSON string and eval encodes it once more, so the expected text is
  // dumped as a string, with its inner quotes escaped.
  std::vector<std::string> expected = {"constants " + nlohmann::json(R"({"sep":"/","delimiter":":"})").dump()};
  for (const auto& c : cases) expected.push_back(c.answer);
  EXPECT_EQ(lines(result.out), expected) << result.err;
}

}  // namespace
}  // namespace veloro::test
