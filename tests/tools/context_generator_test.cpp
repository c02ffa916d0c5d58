// The context generator as the build runs it: a child process that reads a
// declaration directory and either writes the generated sources or fails the
// build with the reader's message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/scenario.hpp"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a search for expected text in it
// fails.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates missing parent directories and replaces existing content. The temporary stream closes at
// the end of the statement, so the text is written out before a generator run starts.
void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// SetUp() puts only the PNG in place. icons/icon.ico is listed but not created, and the generator
// is still expected to succeed with this configuration.
const char* kValidConfig = R"({
  "productName": "Tiny", "version": "0.4.0", "identifier": "org.example.tiny",
  "app": { "windows": [ { "label": "main", "minWidth": 100 } ] },
  "build": { "frontendDist": "dist" },
  "bundle": { "icon": ["icons/32x32.png", "icons/icon.ico"] }
})";

// A fresh declaration directory with a valid configuration, one page and Orbilo's icon.
class ContextGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veloro-context-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array. Each test gets its own directory and cannot see another's files.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    write_text(dir_ / "decl/veloro.conf.json", kValidConfig);
    write_text(dir_ / "decl/dist/index.html", "<p>tiny</p>");
    fs::create_directories(dir_ / "decl/icons");
    fs::copy_file(fs::path(VELORO_SOURCE_DIR) / "app/icons/32x32.png", dir_ / "decl/icons/32x32.png");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Nothing creates the out directory beforehand, so the generator has to make the directories for
  // its outputs.
  veloro::test::ScenarioResult generate(const std::string& function = "tiny::context") {
    return veloro::test::run_program(VELORO_CONTEXT_TOOL,
                                     {"--declaration", (dir_ / "decl").string(), "--function", function, "--header",
                                      (dir_ / "out/tiny/context.hpp").string(), "--source",
                                      (dir_ / "out/tiny/context.cpp").string(), "--include", "tiny/context.hpp",
                                      "--depfile", (dir_ / "out/context.d").string()});
  }

  // Runs the generator and expects it to fail with `message` in its report.
  void expect_failure(const std::string& message, const std::string& function = "tiny::context") {
    auto result = generate(function);
    // Checked before the status, because a child that was killed or timed out has no exit status
    // to compare. The assertion leaves only this helper, so the calling test goes on.
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    // A failed run must not leave a source file behind that a later build step could compile.
    EXPECT_FALSE(fs::exists(dir_ / "out/tiny/context.cpp"));
  }

  fs::path dir_;
};

TEST_F(ContextGeneratorTest, WritesHeaderSourceAndDepfile) {
  auto result = generate();
  ASSERT_TRUE(result.exited);
  ASSERT_EQ(result.status, 0) << result.err;

  std::string header = read_text(dir_ / "out/tiny/context.hpp");
  EXPECT_NE(header.find("namespace tiny {"), std::string::npos) << header;
  EXPECT_NE(header.find("veloro::Context context();"), std::string::npos) << header;

  std::string source = read_text(dir_ / "out/tiny/context.cpp");
  EXPECT_NE(source.find("#include \"tiny/context.hpp\""), std::string::npos);
  // The asset key is the path below dist with a leading slash: one character plus the ten of
  // index.html gives 11.
  EXPECT_NE(source.find("std::string_view(\"/index.html\", 11)"), std::string::npos);
  // The icon is embedded as decoded pixels and not as the PNG file: 32 * 32 * 4 = 4096 bytes.
  EXPECT_NE(source.find("std::array<uint8_t, 4096> kIcon"), std::string::npos);
  EXPECT_NE(source.find("veloro::Context context() {"), std::string::npos);

  std::string depfile = read_text(dir_ / "out/context.d");
  // Each input must be named in the depfile, or a build that relies on it would not rerun the
  // generator when that input changes.
  for (const char* input : {"decl/veloro.conf.json", "decl/dist/index.html", "decl/icons/32x32.png"}) {
    EXPECT_NE(depfile.find((dir_ / input).string()), std::string::npos) << input << "\n" << depfile;
  }
}

// Both versions are valid by themselves, so the repetition is what must be refused. The text also
// lacks productName, yet the duplicate is the error expected in the report.
TEST_F(ContextGeneratorTest, DuplicateKeyFailsTheBuild) {
  write_text(dir_ / "decl/veloro.conf.json",
             R"({"identifier": "a", "version": "1.0.0", "version": "2.0.0", "bundle": {"icon": ["icons/32x32.png"]},
                 "build": {"frontendDist": "dist"}})");
  expect_failure("veloro.conf.json: duplicate field `version`");
}

// minWidth and min-width are two spellings of one field. Even equal values, 900 and 900, are
// refused, and the message uses the camel-case name.
TEST_F(ContextGeneratorTest, WindowKeyUnderTwoNamesFailsTheBuild) {
  write_text(dir_ / "decl/veloro.conf.json",
             R"({"identifier": "a", "app": {"windows": [{"minWidth": 900, "min-width": 900}]},
                 "bundle": {"icon": ["icons/32x32.png"]}, "build": {"frontendDist": "dist"}})");
  expect_failure("veloro.conf.json: duplicate field `minWidth`");
}

TEST_F(ContextGeneratorTest, InvalidDeclarationsFailTheBuild) {
  struct Case {
    const char* file;
    const char* text;
    const char* message;
  };
  // Each text replaces the named file whole. Version 3.1 fails for want of a third number. The
  // icon cases differ by name: icon.ico is not counted as a PNG at all, while x.png is chosen and
  // then fails because no such file exists.
  const Case cases[] = {
      {"veloro.conf.json", R"({"identifier": "a", "app": {"windows": [{"width": "wide"}]}})",
       R"(invalid type: string "wide", expected f64)"},
      {"veloro.conf.json", R"({"identifier": "a",)", "parse error"},
      {"veloro.conf.json", R"({"productName": "Tiny", "version": "3.1", "identifier": "a"})", "invalid version `3.1`"},
      {"veloro.conf.json", R"({"productName": "T", "identifier": "a", "bundle": {"icon": ["icons/32x32.png"]}})",
       "frontendDist directory"},  // the default "../dist" does not exist here
      {"veloro.conf.json", R"({"productName": "T", "identifier": "a", "build": {"frontendDist": "dist"},
                               "bundle": {"icon": ["icon.ico"]}})",
       "bundle.icon lists no PNG icon"},
      {"veloro.conf.json", R"({"productName": "T", "identifier": "a", "build": {"frontendDist": "dist"},
                               "bundle": {"icon": ["x.png"]}})",
       "cannot decode"},
      {"veloro.conf.json", R"({"identifier": "a"})", "missing field `productName`"},
      {"veloro.conf.json", R"({"identifier": "a", "package": {"name": 3}})", "invalid type: integer `3`, expected a string"},
      {"acl.json", R"({"allowed": {"a": [{"context": "remote"}]}})",
       "acl.json: unknown variant `remote`, expected `local` or `remote`"},
      {"acl.json", R"({"hasAppManifest": true, "hasAppManifest": false})", "acl.json: duplicate field `hasAppManifest`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Restores the starting point, so that a file from the previous case cannot cause this
    // failure; the acl.json cases need the valid configuration beside them. Removing an acl.json
    // that does not exist is not an error.
    write_text(dir_ / "decl/veloro.conf.json", kValidConfig);
    fs::remove(dir_ / "decl/acl.json");
    write_text(dir_ / "decl" / c.file, c.text);
    expect_failure(c.message);
  }
}

TEST_F(ContextGeneratorTest, UndecodableIconFailsTheBuild) {
  // The file keeps its PNG name, so it is still picked as the icon and the failure comes from its
  // content.
  write_text(dir_ / "decl/icons/32x32.png", "not a picture");
  expect_failure("cannot decode");
}

TEST_F(ContextGeneratorTest, MissingConfigurationFailsTheBuild) {
  // The rest of the declaration stays in place, so the missing configuration is the only fault to
  // report.
  fs::remove(dir_ / "decl/veloro.conf.json");
  expect_failure("veloro.conf.json: cannot be read");
}

TEST_F(ContextGeneratorTest, FunctionMustBeACppName) {
  // In order: an empty last part, a leading digit, a space, an empty first part, and a third colon
  // that leaves ":x" as a part. The declaration itself is valid, so only the name can cause the
  // failure.
  for (const char* name : {"tiny::", "1tiny", "tiny context", "::tiny", "tiny:::x"}) {
    SCOPED_TRACE(name);
    expect_failure("is not a C++ function name", name);
  }
}

}  // namespace
