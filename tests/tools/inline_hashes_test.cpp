// The hashes the build records for an HTML page's inline scripts and styles:
// which elements count, and the text hashed, as the browser's parser sees it.
#include <gtest/gtest.h>

#include "tools/context/inline_hashes.hpp"

namespace veloro::context_generator {
namespace {

using Kind = InlineHash::Kind;

std::string script(std::string_view text) { return "script " + sha256_source(text); }
std::string style(std::string_view text) { return "style " + sha256_source(text); }

std::vector<std::string> described(std::string_view html) {
  std::vector<std::string> out;
  for (const auto& hash : inline_hashes(html)) out.push_back((hash.kind == Kind::Script ? "script " : "style ") + hash.source);
  return out;
}

TEST(InlineHashes, SourcesAreBase64OfSha256) {
  EXPECT_EQ(sha256_source("a"), "'sha256-ypeBEsobvcr6wjGzmiPcTaeG7/gUfE5yuYB3ha/uSLs='");
  EXPECT_EQ(sha256_source("console.log(\"hi\")"), "'sha256-TMFma7PHrBUjZEUKY/MwBLuX3/HrQe2+A1FmjMS7ppA='");
}

TEST(InlineHashes, WhichElementsCountAndWhatIsHashed) {
  struct Case {
    const char* html;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"<p>no script</p>", {}},
      {"<script>a</script><style>b{}</style>", {script("a"), style("b{}")}},
      {"<SCRIPT type=\"module\">a</SCRIPT><StYlE media=screen>b</sTyLe>", {script("a"), style("b")}},
      // Line breaks become LF, as the parser gives them to the policy check.
      {"<script>x\r\ny\rz</script>", {"script 'sha256-bUIexLYjrzvdR60dYaYp6rjBH3vxmh5ZV2tfLu3nvvw='"}},
      // A script with a source of its own is not inline, whatever it holds.
      {"<script src=\"app.js\"></script><script SRC=app.js>ignored</script><script data-src=x>c</script>",
       {script("c")}},
      // A '>' inside a quoted attribute does not end the tag.
      {"<style media=\"a>b\">s</style>", {style("s")}},
      {"<!-- <script>hidden</script> --><script>shown</script>", {script("shown")}},
      {"<scripts>no</scripts><styled>no</styled>", {}},
      {"<script></script><style></style>", {}},
      // The same text twice needs one source; a script and a style with the same text need one each.
      {"<script>a</script><script>a</script><style>a</style>", {script("a"), style("a")}},
      // Markup inside a script is its text until the closing tag.
      {"<script>let t = '<b>'; </SCRIPT ><p>after", {script("let t = '<b>'; ")}},
      {"<script>never closed", {script("never closed")}},
  };
  for (const auto& c : cases) EXPECT_EQ(described(c.html), c.expected) << c.html;
}

}  // namespace
}  // namespace veloro::context_generator
