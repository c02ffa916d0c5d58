/*
 * Checks how values are put into script text: JSON values become JSON.parse expressions in single
 * quotes, while raw scripts go in as they are. The two rendering functions are tested apart, and
 * the single-pass one must not look for placeholders inside text it has just inserted.
 */
#include "core/support/script_template.hpp"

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

// With __A__ and __B__ standing for each other, replacing one name after the other over the whole
// text would turn the first result back; here each placeholder is swapped exactly once.
TEST(ScriptTemplate, OnceFillsFromTheOriginalTextOnly) {
  // Values that spell placeholders stay as they are, whatever the order.
  EXPECT_EQ(render_template_once("a(__A__) b(__B__) a(__A__)",
                                 {{"__A__", RawScript{"__B__"}}, {"__B__", RawScript{"__A__"}}}),
            "a(__B__) b(__A__) a(__B__)");
  // The value contains its own placeholder's name, which must survive in the output, and its quote
  // is still escaped.
  EXPECT_EQ(render_template_once("__TEMPLATE_k__", {{"__TEMPLATE_k__", json("__TEMPLATE_k__'")}}),
            R"(JSON.parse('"__TEMPLATE_k__\'"'))");
  // The longer name wins where two start together; unknown text stays.
  EXPECT_EQ(render_template_once("__X__ __XY__ __Z__", {{"__X", RawScript{"1"}}, {"__XY__", RawScript{"2"}}}),
            "1__ 2 __Z__");
  EXPECT_EQ(render_template_once("", {{"__A__", RawScript{"x"}}}), "");
  // The text ends partway through the name, so the match must fail without reading past the end.
  EXPECT_EQ(render_template_once("tail __A", {{"__A__", RawScript{"x"}}}), "tail __A");
}
