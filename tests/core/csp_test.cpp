// Content security policies: reading the text and map forms, rendering,
// the switch that disables modification, nonce placeholders and the sources
// added for nonces and hashes.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/assets/csp.hpp"

namespace veloro::csp {
namespace {

using Sources = std::vector<std::string>;

// Nonces 1, 2, 3, ... so results can be written out in full.
NonceSource counting() {
  // The count lives in the closure and is raised before it is returned, so each source made here
  // starts at 1. Calls to one source give one running sequence.
  return [next = uint64_t{0}]() mutable { return ++next; };
}

TEST(Csp, ReadsAPolicyText) {
  struct Case {
    std::string text;
    std::string rendered;
  } cases[] = {
      {"default-src 'self'", "default-src 'self'"},
      {"default-src 'self'; img-src https: data:", "default-src 'self'; img-src https: data:"},
      // White space around pieces and between sources is not kept.
      {"  default-src   'self'  ;\timg-src\t*  ", "default-src 'self'; img-src *"},
      // Empty pieces are no directives.
      {";;default-src 'none';; ;", "default-src 'none'"},
      // A later piece replaces an earlier one of the same name, in its place.
      {"script-src a; style-src b; script-src c d", "script-src c d; style-src b"},
      // A directive without sources.
      {"upgrade-insecure-requests; default-src 'self'", "upgrade-insecure-requests; default-src 'self'"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Comparing the rendered text checks parse and render together: a directive without sources
    // comes out as its bare name, with no trailing space, and an empty policy as an empty text.
    EXPECT_EQ(Policy::parse(c.text).render(), c.rendered);
  }
  // Rendering alone would not show where the text was cut, so this part looks at the parsed names
  // and source lists themselves.
  Policy policy = Policy::parse("script-src 'self' https://cdn.example.com; object-src 'none'");
  ASSERT_EQ(policy.directives().size(), 2u);
  EXPECT_EQ(policy.directives()[0].name, "script-src");
  EXPECT_EQ(policy.directives()[0].sources, (Sources{"'self'", "https://cdn.example.com"}));
  EXPECT_EQ(policy.find("object-src")->sources, Sources{"'none'"});
  // An absent directive is a null pointer, which differs from a directive found with an empty
  // source list.
  EXPECT_EQ(policy.find("style-src"), nullptr);
}

TEST(Csp, ReadsAPolicyMapAndSplitsSourceTextsWhenRendering) {
  // The second text of default-src holds two sources with two spaces between them. Rendering
  // splits it and joins the pieces with one space, while the empty list of img-src leaves just the
  // name.
  config::Csp csp = std::vector<std::pair<std::string, std::vector<std::string>>>{
      {"default-src", {"'self'", "https://a.example  https://b.example"}}, {"img-src", {}}};
  EXPECT_EQ(Policy::from_config(csp).render(), "default-src 'self' https://a.example https://b.example; img-src");
  // The text form of the setting goes through the same entry point: directive a with source b,
  // then directive c without sources.
  EXPECT_EQ(Policy::from_config(config::Csp(std::string("a b; c"))).render(), "a b; c");
}

TEST(Csp, ModificationSwitch) {
  using Disabled = std::variant<bool, std::vector<std::string>>;
  EXPECT_TRUE(modification_allowed(Disabled(false), "script-src"));
  EXPECT_TRUE(modification_allowed(Disabled(false), "style-src"));
  EXPECT_FALSE(modification_allowed(Disabled(true), "script-src"));
  EXPECT_FALSE(modification_allowed(Disabled(true), "style-src"));
  // A list blocks just the directives it names, where a plain true blocks both of those tried
  // above.
  Disabled list = std::vector<std::string>{"style-src"};
  EXPECT_TRUE(modification_allowed(list, "script-src"));
  EXPECT_FALSE(modification_allowed(list, "style-src"));
  // An empty list names nothing, so it permits changes just as false does.
  EXPECT_TRUE(modification_allowed(Disabled(std::vector<std::string>{}), "style-src"));
}

TEST(Csp, ReplacesPlaceholdersLeftToRightWithoutOverlap) {
  struct Case {
    std::string page;
    std::string replaced;
    size_t nonces;
  } cases[] = {
      {"no placeholder", "no placeholder", 0},
      {"a __VELORO_SCRIPT_NONCE__ b __VELORO_SCRIPT_NONCE__ c", "a 1 b 2 c", 2},
      {"__VELORO_SCRIPT_NONCE____VELORO_SCRIPT_NONCE__", "12", 2},
      // The shared underscores of neighbours are not a third placeholder.
      {"__VELORO_SCRIPT_NONCE___VELORO_SCRIPT_NONCE__", "1_VELORO_SCRIPT_NONCE__", 1},
      {"__VELORO_STYLE_NONCE__", "__VELORO_STYLE_NONCE__", 0},
      {"__VELORO_SCRIPT_NONCE_", "__VELORO_SCRIPT_NONCE_", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    std::string page = c.page;
    // The page is edited in place and the nonces used come back as a list. With three underscores
    // between two names, the first match takes two of them; the rest starts with a single
    // underscore, so it is no placeholder and one nonce is drawn.
    auto nonces = replace_placeholders(page, kScriptNoncePlaceholder, counting());
    EXPECT_EQ(page, c.replaced);
    EXPECT_EQ(nonces.size(), c.nonces);
  }
}

TEST(Csp, OperatingSystemNoncesAreDecimalAndFresh) {
  std::string page;
  for (int i = 0; i < 50; ++i) page += "<script nonce=\"__VELORO_SCRIPT_NONCE__\"></script>";
  auto nonces = replace_placeholders(page, kScriptNoncePlaceholder, os_nonce);
  ASSERT_EQ(nonces.size(), 50u);
  // Decimal without leading zeros, at most twenty digits, which is the length of the largest
  // unsigned 64-bit number, 18446744073709551615.
  const std::regex decimal("0|[1-9][0-9]{0,19}");
  for (const auto& nonce : nonces) EXPECT_TRUE(std::regex_match(nonce, decimal)) << nonce;
  // The set drops duplicates, so equal sizes mean that all fifty nonces differ.
  EXPECT_EQ(std::set<std::string>(nonces.begin(), nonces.end()).size(), nonces.size());
}

TEST(Csp, AddsSelfNoncesAndHashesToTheDirective) {
  struct Case {
    std::string policy;
    Sources nonces;
    Sources hashes;
    std::string rendered;
  } cases[] = {
      // Neither nonces nor hashes: unchanged, not even created.
      {"default-src 'self'", {}, {}, "default-src 'self'"},
      {"default-src 'self'", {"7"}, {}, "default-src 'self'; script-src 'self' 'nonce-7'"},
      {"script-src https://cdn", {"1", "2"}, {}, "script-src https://cdn 'self' 'nonce-1' 'nonce-2'"},
      // 'self' is not added twice.
      {"script-src 'self' https://cdn", {"1"}, {"'sha256-x'"}, "script-src 'self' https://cdn 'nonce-1' 'sha256-x'"},
      // Hashes alone also open the directive.
      {"script-src 'none'", {}, {"'sha256-a'", "'sha384-b'"}, "script-src 'none' 'self' 'sha256-a' 'sha384-b'"},
      // Only a source equal to 'self' counts.
      {"script-src 'self'-ish", {"3"}, {}, "script-src 'self'-ish 'self' 'nonce-3'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.policy);
    Policy policy = Policy::parse(c.policy);
    // The order is fixed: existing sources, 'self' if it is not there yet, each nonce wrapped as
    // 'nonce-N', then the hashes as given, since they carry their own quotes. A missing directive
    // is appended at the end; it does not copy the sources of default-src.
    add_sources(policy, "script-src", c.nonces, c.hashes);
    EXPECT_EQ(policy.render(), c.rendered);
  }
}

TEST(Csp, SecuresAPageScriptsFirstThenStyles) {
  const std::string page =
      "<style nonce=\"__VELORO_STYLE_NONCE__\"></style>"
      "<script nonce=\"__VELORO_SCRIPT_NONCE__\"></script>"
      "<script nonce=\"__VELORO_SCRIPT_NONCE__\"></script>";
  // The style hash stands first to show that hashes are sorted out by kind and not by position;
  // within a kind they keep their order.
  std::vector<CspHash> hashes = {{CspHash::Kind::Style, "'sha256-style'"},
                                 {CspHash::Kind::Script, "'sha256-script-1'"},
                                 {CspHash::Kind::Script, "'sha256-script-2'"}};
  auto secured = secure_page(page, config::Csp(std::string("default-src 'self'")), false, hashes, counting());
  // One source serves both passes. The two scripts take 1 and 2 before the style takes 3, although
  // the style comes first in the page.
  EXPECT_EQ(secured.page, "<style nonce=\"3\"></style><script nonce=\"1\"></script><script nonce=\"2\"></script>");
  EXPECT_EQ(secured.header,
            "default-src 'self'; script-src 'self' 'nonce-1' 'nonce-2' 'sha256-script-1' 'sha256-script-2'; "
            "style-src 'self' 'nonce-3' 'sha256-style'");
}

TEST(Csp, SecuringHonoursTheModificationSwitch) {
  const std::string page = "<style nonce=\"__VELORO_STYLE_NONCE__\"></style><script nonce=\"__VELORO_SCRIPT_NONCE__\">";
  std::vector<CspHash> hashes = {{CspHash::Kind::Script, "'sha256-s'"}};
  const config::Csp csp = std::string("default-src 'none'");
  struct Case {
    std::variant<bool, std::vector<std::string>> disabled;
    std::string page;
    std::string header;
  } cases[] = {
      {true, page, "default-src 'none'"},
      {std::vector<std::string>{"script-src"},
       "<style nonce=\"1\"></style><script nonce=\"__VELORO_SCRIPT_NONCE__\">",
       "default-src 'none'; style-src 'self' 'nonce-1'"},
      {std::vector<std::string>{"style-src", "img-src"},
       "<style nonce=\"__VELORO_STYLE_NONCE__\"></style><script nonce=\"1\">",
       "default-src 'none'; script-src 'self' 'nonce-1' 'sha256-s'"},
      {std::vector<std::string>{"script-src", "style-src"}, page, "default-src 'none'"},
  };
  for (const auto& c : cases) {
    // A directive that may not be modified keeps its placeholder in the page and draws no nonce,
    // so the other kind gets 1 in both mixed cases. Its hashes are left out of the header too:
    // with script-src disabled, 'sha256-s' does not appear. Naming img-src changes nothing here.
    auto secured = secure_page(page, csp, c.disabled, hashes, counting());
    EXPECT_EQ(secured.page, c.page);
    EXPECT_EQ(secured.header, c.header);
  }
}

}  // namespace
}  // namespace veloro::csp
