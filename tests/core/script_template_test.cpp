#include "core/script_template.hpp"

#include <gtest/gtest.h>

using namespace veloro;
using nlohmann::json;

TEST(ScriptTemplate, JsonValuesBecomeJsonParseExpressions) {
  struct Case {
    json value;
    std::string expression;
  };
  const Case cases[] = {
      {"linux", R"(JSON.parse('"linux"'))"},
      {json::object({{"pattern", "brownfield"}}), R"(JSON.parse('{"pattern":"brownfield"}'))"},
      {"it's", R"(JSON.parse('"it\'s"'))"},
      {"a\\b", R"(JSON.parse('"a\\\\b"'))"},        // JSON escapes the backslash, then it is escaped again
      {"line\nbreak", R"(JSON.parse('"line\\nbreak"'))"},  // no raw line break reaches the script
      {"", R"(JSON.parse('""'))"},
      {json(nullptr), "JSON.parse('null')"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_parse_expression(c.value), c.expression) << c.value.dump();
}

TEST(ScriptTemplate, ReplacesEveryOccurrenceInOrder) {
  std::string source = "a(__RAW_fn__); b(__TEMPLATE_os__, __TEMPLATE_os__); c(__TEMPLATE_key__)";
  std::string rendered = render_template(source, {{"__RAW_fn__", RawScript{"function (x) { return x }"}},
                                                  {"__TEMPLATE_os__", json("linux")},
                                                  {"__TEMPLATE_key__", json("k'\\")}});
  EXPECT_EQ(rendered,
            R"(a(function (x) { return x }); b(JSON.parse('"linux"'), JSON.parse('"linux"')); c(JSON.parse('"k\'\\\\"')))");
}

TEST(ScriptTemplate, LeavesUnknownPlaceholdersAndRawTextAlone) {
  EXPECT_EQ(render_template("x __TEMPLATE_other__ y", {{"__TEMPLATE_os__", json("linux")}}), "x __TEMPLATE_other__ y");
  // Raw text goes in unchanged, quotes and all.
  EXPECT_EQ(render_template("__RAW_s__", {{"__RAW_s__", RawScript{"'\"\\"}}}), "'\"\\");
}
