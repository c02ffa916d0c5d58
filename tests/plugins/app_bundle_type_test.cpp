// The package type a program reports: the marker's codes and lengths, and
// the real thing: copies of a built program whose marker the packaging tool
// (scripts/patch-bundle-type.sh) patched in the file, run as child
// processes, answer the patched type. The tool refuses, and leaves the file
// alone, when the marker is not there exactly once or the code is not three
// capital letters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "plugins/app/bundle_type.hpp"
#include "support/scenario.hpp"

namespace veloro::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plugins::app::bundle_type_named_by;
using plugins::app::kBundleTypePrefix;

std::string marker(std::string_view code) { return std::string(kBundleTypePrefix) + std::string(code); }

TEST(BundleType, MarkerCodesAndLengths) {
  struct Case {
    std::string marker;
    std::optional<std::string_view> type;
  };
  const std::vector<Case> cases = {
      {marker("DEB"), "deb"},
      {marker("RPM"), "rpm"},
      {marker("APP"), "appimage"},
      {marker("MSI"), "msi"},
      {marker("NSS"), "nsis"},
      {marker("UNK"), std::nullopt},
      {marker("deb"), std::nullopt},
      {marker("XYZ"), std::nullopt},
      // Another length: a code of two or four letters, the prefix alone, nothing.
      {marker("DE"), std::nullopt},
      {marker("DEBS"), std::nullopt},
      {std::string(kBundleTypePrefix), std::nullopt},
      {"", std::nullopt},
      // The right length, but not the marker's prefix.
      {"__VELORO_BUNDLE_TYPE_VAX_DEB", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(bundle_type_named_by(c.marker), c.type) << c.marker;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Markers in `bytes`: the prefix followed by three capital letters.
size_t markers_in(const std::string& bytes) {
  auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
  size_t count = 0;
  for (size_t at = bytes.find(kBundleTypePrefix); at != std::string::npos; at = bytes.find(kBundleTypePrefix, at + 1)) {
    size_t code = at + kBundleTypePrefix.size();
    if (code + 3 <= bytes.size() && capital(bytes[code]) && capital(bytes[code + 1]) && capital(bytes[code + 2])) ++count;
  }
  return count;
}

// A directory of this test's own, removed afterwards.
class PatchedProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "veloro-bundle-type-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string probe() { return binary_dir() + "/tests/plugins/bundle_type_probe"; }
  static std::string tool() { return std::string(VELORO_SOURCE_DIR) + "/scripts/patch-bundle-type.sh"; }

  fs::path copy_of_probe(const std::string& name) {
    fs::path copy = dir_ / name;
    fs::copy_file(probe(), copy);
    fs::permissions(copy, fs::perms::owner_all);
    return copy;
  }

  static ScenarioResult patch(const fs::path& program, const std::string& code) {
    return run_program(tool(), {program.string(), code}, {}, 30s);
  }

  // What the program prints: its package type.
  static std::string run(const fs::path& program) {
    auto result = run_program(program.string(), {}, {}, 30s);
    if (!result.exited || result.status != 0) return "failed: " + result.err;
    return result.out;
  }

  fs::path dir_;
};

TEST_F(PatchedProgram, TheBuiltProgramNamesNoPackageTypeAndHoldsTheMarkerOnce) {
  EXPECT_EQ(run(probe()), "null\n");
  std::string bytes = read_file(probe());
  EXPECT_EQ(markers_in(bytes), 1u);
  EXPECT_NE(bytes.find(marker("UNK")), std::string::npos);
}

TEST_F(PatchedProgram, ACopyPatchedToDebAnswersDebAndOnlyTheCodeChanged) {
  fs::path copy = copy_of_probe("orbilo");
  auto patched = patch(copy, "DEB");
  ASSERT_TRUE(patched.exited && patched.status == 0) << patched.out << patched.err;
  EXPECT_EQ(run(copy), "deb\n");
  // The built program itself is untouched.
  EXPECT_EQ(run(probe()), "null\n");

  std::string before = read_file(probe()), after = read_file(copy);
  ASSERT_EQ(before.size(), after.size());
  std::vector<size_t> changed;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) changed.push_back(i);
  }
  size_t code_at = before.find(marker("UNK")) + kBundleTypePrefix.size();
  EXPECT_EQ(changed, (std::vector<size_t>{code_at, code_at + 1, code_at + 2}));
  EXPECT_EQ(after.substr(code_at - kBundleTypePrefix.size(), marker("DEB").size()), marker("DEB"));
}

TEST_F(PatchedProgram, EveryCodeReadsBackAfterPatchingAgain) {
  // One copy patched over and over: the tool finds the marker whatever code it holds.
  fs::path copy = copy_of_probe("program");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"RPM", "rpm\n"}, {"APP", "appimage\n"}, {"MSI", "msi\n"}, {"NSS", "nsis\n"},
      {"XYZ", "null\n"}, {"DEB", "deb\n"},      {"UNK", "null\n"},
  };
  for (const auto& [code, printed] : cases) {
    auto patched = patch(copy, code);
    ASSERT_TRUE(patched.exited && patched.status == 0) << code << ": " << patched.out << patched.err;
    EXPECT_EQ(run(copy), printed) << code;
  }
}

TEST_F(PatchedProgram, TheToolRefusesAndWritesNothing) {
  fs::path copy = copy_of_probe("program");
  std::string original = read_file(copy);
  fs::path none = dir_ / "no-marker";
  write_file(none, std::string("\x7f" "ELF no marker here, only ") + std::string(kBundleTypePrefix) + "de\n");
  fs::path twice = dir_ / "twice";
  write_file(twice, "a " + marker("UNK") + std::string("\0b ", 3) + marker("RPM") + " c");

  struct Case {
    std::string name;
    fs::path file;
    std::string code;
    std::string error_contains;
  };
  const std::vector<Case> cases = {
      {"lower-case code", copy, "deb", "three capital letters"},
      {"two letters", copy, "DE", "three capital letters"},
      {"four letters", copy, "DEBS", "three capital letters"},
      {"digits", copy, "D3B", "three capital letters"},
      {"no marker", none, "DEB", "found it 0 times"},
      {"marker twice", twice, "DEB", "found it 2 times"},
      {"no such file", dir_ / "missing", "DEB", "no such file"},
  };
  for (const auto& c : cases) {
    std::string before = fs::exists(c.file) ? read_file(c.file) : "";
    auto result = patch(c.file, c.code);
    EXPECT_TRUE(result.exited && result.status == 1) << c.name << ": status " << result.status;
    EXPECT_NE(result.err.find(c.error_contains), std::string::npos) << c.name << ": " << result.err;
    if (fs::exists(c.file)) {
      EXPECT_EQ(read_file(c.file), before) << c.name;
    }
  }
  auto no_arguments = run_program(tool(), {}, {}, 30s);
  EXPECT_TRUE(no_arguments.exited && no_arguments.status == 1);
  EXPECT_NE(no_arguments.err.find("usage"), std::string::npos) << no_arguments.err;
  EXPECT_EQ(read_file(copy), original);
  EXPECT_EQ(run(copy), "null\n");
}

}  // namespace
}  // namespace veloro::test
