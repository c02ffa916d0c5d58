// The path commands' arithmetic: normalize, join, resolve, dirname, extname,
// basename and is_absolute, as tables of edge cases.
#include <gtest/gtest.h>

#include "plugins/path/path_text.hpp"

namespace veloro::plugins::path {
namespace {

// The value, or "error: " and the message.
std::string outcome(const Result<std::string>& result) {
  return result ? *result : "error: " + result.error().message();
}

TEST(PathText, Normalize) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/./b/../c/", "a/c/"},
      {"/", "/"},
      {"..", ".."},
      {".", "."},
      {"", ""},
      {"a/..", ""},
      {"../a", "a"},      // nothing climbs above the start
      {"/../a", "/a"},    // nor above the root
      {"/a/../..", "/"},
      {"a//b///c", "a/b/c"},
      {"./a/./", "a/"},
      {"../", ""},        // only "." and ".." themselves are kept as they are
      {"a\\", "a\\/"},    // a backslash is no separator, but counts as a trailing one
      {"a/\xff/b", "a/b"},  // components that are not UTF-8 are dropped
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(normalize(path), expected) << path;
}

TEST(PathText, Join) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"a", "b/", "/c", "../d"}, "a/b/d"},  // a later leading slash does not restart the path
      {{}, "."},
      {{"."}, "."},
      {{"", "a", "", "b"}, "a/b"},
      {{"/", "etc", "passwd"}, "/etc/passwd"},
      {{"/a", ".."}, "/"},
      {{"a", ".."}, "."},
      {{"..", "a"}, "a"},
      {{"a\\", "b"}, "a\\b"},  // no separator added after a backslash
  };
  for (const auto& [parts, expected] : cases) EXPECT_EQ(join(parts), expected) << testing::PrintToString(parts);
}

TEST(PathText, Resolve) {
  const std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> cases = {
      {"/home/u", {"/foo/bar", "/tmp/file", "baz"}, "/tmp/file/baz"},
      {"/home/u", {}, "/home/u"},
      {"/home/u", {"a", "../b", "./c/"}, "/home/u/b/c"},
      {"/home/u", {"../../../.."}, "/"},
      {"/home/u", {""}, "/home/u"},
  };
  for (const auto& [base, parts, expected] : cases) {
    EXPECT_EQ(resolved(base, parts), expected) << base << " " << testing::PrintToString(parts);
  }
}

TEST(PathText, Dirname) {
  const std::string none = "error: path does not have a parent";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/b", "a"},   {"a", ""},        {"/a", "/"},      {"a/b/..", "a/b"}, {"/", none},
      {"", none},     {"///", none},    {"a/b/", "a"},    {"/a//b", "/a"},   {"..", ""},
      {".", ""},      {"/usr/share/doc", "/usr/share"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(outcome(dirname(path)), expected) << path;
}

TEST(PathText, Extname) {
  const std::string none = "error: path does not have an extension";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"archive.tar.gz", "gz"},
      {"dir/file.txt", "txt"},
      {"a.", ""},           // a name ending in a dot has an empty extension
      {"...", ""},
      {".bashrc", none},    // a leading dot starts a name, not an extension
      {"file", none},
      {"dir.d/file", none}, // only the last component counts
      {"a.txt/..", none},
      {"a.txt/.", none},
      {"/", none},
      {"", none},
      {"name.\xff", none},  // not text
      {"dir/file.txt/", "txt"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(outcome(extname(path)), expected) << path;
}

TEST(PathText, Basename) {
  const std::string none = "error: path does not have a basename";
  const std::vector<std::tuple<std::string, std::optional<std::string>, std::string>> cases = {
      {"dir/file.txt", ".txt", "file"},
      {"dir/file.txt", "txt", "file."},  // the ext need not start with a dot
      {"dir/file.txt", ".TXT", "file.txt"},  // case matters
      {"dir/file.txt", std::nullopt, "file.txt"},
      {"dir/file.txt", "", "file.txt"},
      {"dir/file.txt", "file.txt", ""},
      {"a.txt.txt", ".txt", "a.txt"},  // only the end is removed
      {"/usr/lib/", std::nullopt, "lib"},
      {"/", std::nullopt, none},
      {"", std::nullopt, none},
      {"a/..", std::nullopt, none},
      {"bad\xff", std::nullopt, "bad\xef\xbf\xbd"},  // invalid bytes replaced
  };
  for (const auto& [path, ext, expected] : cases) EXPECT_EQ(outcome(basename(path, ext)), expected) << path;
}

TEST(PathText, IsAbsolute) {
  for (const char* path : {"/", "/etc", "//x"}) EXPECT_TRUE(is_absolute(path)) << path;
  for (const char* path : {"", "etc", "./etc", "~/x", "\\x"}) EXPECT_FALSE(is_absolute(path)) << path;
}

TEST(PathText, Push) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"/base", "a", "/base/a"}, {"/base/", "a", "/base/a"}, {"", "a", "a"},
      {"/base", "/etc", "/etc"}, {"/base", "", "/base/"},   {"/base", "a//b/../c", "/base/a//b/../c"},
  };
  for (const auto& [base, path, expected] : cases) {
    std::string result = base;
    push(result, path);
    EXPECT_EQ(result, expected) << base << " + " << path;
  }
}

}  // namespace
}  // namespace veloro::plugins::path
