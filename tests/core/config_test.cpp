// Reading the configuration document: the fields the running program uses,
// their forms, and refusals.
#include <gtest/gtest.h>

#include "core/config/config.hpp"
#include "core/context.hpp"

namespace veloro::config {
namespace {

// A complete document. It is accepted with a "package" object, whose content none of the checks
// below look at.
TEST(ConfigTest, ReadsOrbiloDeclarationShape) {
  auto config = read_config_text(R"({
    "productName": "Orbilo", "version": "3.1.1", "identifier": "fr.orbilo.webclient",
    "package": { "name": "orbilo-desktop" },
    "app": {
      "windows": [ { "label": "main", "url": "https://app.orbilo.fr/", "width": 1280, "height": 820 } ],
      "security": { "csp": null, "freezePrototype": false, "cspModificationDisabled": false },
      "withGlobalApi": false, "enableGtkAppId": false
    },
    "build": { "frontendDist": "dist" },
    "bundle": { "icon": ["icons/32x32.png", "icons/icon.ico"] },
    "plugins": {}
  })");
  // ASSERT leaves the test before config is dereferenced without a value, and prints the reader's
  // error.
  ASSERT_TRUE(config.has_value()) << config.error();
  EXPECT_EQ(config->product_name, "Orbilo");
  EXPECT_EQ(config->version, "3.1.1");
  EXPECT_EQ(config->identifier, "fr.orbilo.webclient");
  ASSERT_EQ(config->windows.size(), 1u);
  EXPECT_EQ(config->windows[0].width, 1280);
  // A null csp reads the same as an absent one.
  EXPECT_FALSE(config->security.csp);
  EXPECT_TRUE(config->security.headers.empty());
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments. The same holds for the vector and variant comparisons further down.
  EXPECT_EQ(config->security.csp_modification_disabled, (std::variant<bool, std::vector<std::string>>(false)));
  EXPECT_EQ(config->frontend_dist.kind, FrontendDist::Kind::Directory);
  EXPECT_EQ(config->frontend_dist.value, "dist");
  EXPECT_EQ(config->bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/icon.ico"}));
  EXPECT_TRUE(config->plugins.empty());
}

// The identifier is the one field this document gives. Product name and version stay unset, while
// the front end falls back to a real default, the directory "../dist".
TEST(ConfigTest, MinimalDocumentTakesDefaults) {
  auto config = read_config_text(R"({"identifier": "a.b.c"})");
  ASSERT_TRUE(config.has_value()) << config.error();
  EXPECT_FALSE(config->product_name || config->version);
  EXPECT_TRUE(config->windows.empty());
  EXPECT_FALSE(config->security.freeze_prototype);
  EXPECT_FALSE(config->with_global_api || config->enable_gtk_app_id);
  EXPECT_EQ(config->frontend_dist.kind, FrontendDist::Kind::Directory);
  EXPECT_EQ(config->frontend_dist.value, "../dist");
}

TEST(ConfigTest, SecurityForms) {
  // The json delimiter is needed because the values "()" and "(self)" contain a parenthesis
  // followed by a quote, which would end a plain raw string early.
  auto config = read_config_text(R"json({"identifier": "a", "app": {"security": {
      "csp": { "default-src": "'self'  veloro: ", "img-src": ["'self'", "data:"] },
      "freezePrototype": true,
      "headers": { "X-Content-Type-Options": "nosniff", "Access-Control-Allow-Methods": ["GET", "POST"],
                   "Permissions-Policy": { "camera": "()", "geolocation": "(self)" }, "X-Unknown": "x",
                   "Timing-Allow-Origin": null },
      "cspModificationDisabled": ["style-src"],
      "pattern": { "use": "brownfield" } }}})json");
  ASSERT_TRUE(config.has_value()) << config.error();
  const auto& security = config->security;
  using Directives = std::vector<std::pair<std::string, std::vector<std::string>>>;
  // The optional is tested before it is dereferenced, and the variant's form before std::get,
  // which throws on the wrong alternative.
  ASSERT_TRUE(security.csp && std::holds_alternative<Directives>(*security.csp));
  const auto& directives = std::get<Directives>(*security.csp);
  ASSERT_EQ(directives.size(), 2u);
  EXPECT_EQ(directives[0].first, "default-src");
  // Sources given as text are split at blanks. The doubled blank and the trailing one in "'self'
  // veloro: " add no empty entries, so two sources remain. The list form in the next directive is
  // taken item by item.
  EXPECT_EQ(directives[0].second, (std::vector<std::string>{"'self'", "veloro:"}));
  EXPECT_EQ(directives[1].second, (std::vector<std::string>{"'self'", "data:"}));
  EXPECT_TRUE(security.freeze_prototype);

  // Headers in the asset scheme's fixed order, unknown and null ones dropped.
  ASSERT_EQ(security.headers.size(), 3u);
  EXPECT_EQ(security.headers[0].first, "Access-Control-Allow-Methods");
  // Each kept header shows one of the three value forms: a list, a map of names to values, and
  // plain text. The form survives reading and is not flattened to a string.
  EXPECT_EQ(security.headers[0].second, HeaderValue(std::vector<std::string>{"GET", "POST"}));
  EXPECT_EQ(security.headers[1].first, "Permissions-Policy");
  EXPECT_EQ(security.headers[1].second,
            HeaderValue(std::vector<std::pair<std::string, std::string>>{{"camera", "()"}, {"geolocation", "(self)"}}));
  EXPECT_EQ(security.headers[2].first, "X-Content-Type-Options");
  EXPECT_EQ(security.headers[2].second, HeaderValue(std::string("nosniff")));

  // Besides a boolean, this field takes a list of directive names, kept as the variant's second
  // alternative.
  EXPECT_EQ(security.csp_modification_disabled,
            (std::variant<bool, std::vector<std::string>>(std::vector<std::string>{"style-src"})));

  // A policy written as one string stays whole, unlike the sources inside a directive map. The
  // pattern is accepted here as a bare name, and above as an object with "use".
  auto text_policy = read_config_text(R"({"identifier": "a", "app": {"security": {"csp": "default-src 'self'",
                                          "pattern": "brownfield"}}})");
  ASSERT_TRUE(text_policy.has_value()) << text_policy.error();
  EXPECT_EQ(text_policy->security.csp, Csp(std::string("default-src 'self'")));
}

TEST(ConfigTest, FrontendDistDirectoryOrUrl) {
  struct Case {
    const char* value;
    FrontendDist::Kind kind;
  };
  // Case is spelled out for each element because the loop cannot deduce a type from nested bare
  // braces.
  for (auto [value, kind] : {Case{"../dist", FrontendDist::Kind::Directory}, Case{"dist", FrontendDist::Kind::Directory},
                             Case{"http://localhost:1420", FrontendDist::Kind::Url},
                             Case{"https://app.orbilo.fr/", FrontendDist::Kind::Url}}) {
    // read_config takes a parsed document, read_config_text its text. The double braces after
    // "build" make an object with one key; single braces would make an array of two strings.
    auto config = read_config(nlohmann::json{{"identifier", "a"}, {"build", {{"frontendDist", value}}}});
    ASSERT_TRUE(config.has_value()) << config.error();
    EXPECT_EQ(config->frontend_dist.kind, kind) << value;
    // The value is kept as written, including the final slash of the URL.
    EXPECT_EQ(config->frontend_dist.value, value);
  }
}

TEST(ConfigTest, PluginsKeepTheirValues) {
  auto config = read_config_text(R"({"identifier": "a", "plugins": {"opener": {"x": [1, 2]}, "other": null}})");
  ASSERT_TRUE(config.has_value()) << config.error();
  // A plugin set to null still counts as an entry, whereas a null security header is dropped. The
  // size is asserted first because at() throws on a missing key.
  ASSERT_EQ(config->plugins.size(), 2u);
  EXPECT_EQ(config->plugins.at("opener"), (nlohmann::json{{"x", {1, 2}}}));
  EXPECT_TRUE(config->plugins.at("other").is_null());
}

TEST(ConfigTest, RefusedDocuments) {
  // Each document is paired with its exact message. "min-width" is a second spelling of minWidth,
  // so using both, or either twice, is a duplicate, reported under the name minWidth. Type errors
  // quote a wrong string or integer but give just the kind for a map or sequence. Where several
  // forms are allowed, the message names the type that none of them matched, not the value.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"identifier": "a", "identifier": "b"})", "duplicate field `identifier`"},
      {R"({"identifier": "a", "app": {"windows": [{"minWidth": 1, "min-width": 1}]}})", "duplicate field `minWidth`"},
      {R"({"identifier": "a", "app": {"windows": [{"min-width": 1, "min-width": 1}]}})", "duplicate field `minWidth`"},
      {R"({"identifier": "a", "app": {"windows": [{"width": "wide"}]}})", R"(invalid type: string "wide", expected f64)"},
      {R"({"identifier": "a", "app": {"windows": {}}})", "invalid type: map, expected a sequence"},
      {R"({"productName": "x"})", "missing field `identifier`"},
      {R"({"identifier": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"identifier": "a", "version": 3})", "invalid type: integer `3`, expected a string"},
      {R"({"identifier": "a", "app": {"withGlobalApi": "no"}})", R"(invalid type: string "no", expected a boolean)"},
      {R"({"identifier": "a", "app": {"security": {"csp": 1}}})", "data did not match any variant of untagged enum Csp"},
      {R"({"identifier": "a", "app": {"security": {"csp": {"a": 1}}}})",
       "data did not match any variant of untagged enum CspDirectiveSources"},
      {R"({"identifier": "a", "app": {"security": {"headers": {"Permissions-Policy": 1}}}})",
       "data did not match any variant of untagged enum HeaderSource"},
      {R"({"identifier": "a", "app": {"security": {"cspModificationDisabled": "yes"}}})",
       "data did not match any variant of untagged enum DisabledCspModificationKind"},
      {R"({"identifier": "a", "app": {"security": {"pattern": {"use": "isolation"}}}})",
       "unknown variant `isolation`, expected `brownfield`"},
      {R"({"identifier": "a", "bundle": {"icon": "icons/32x32.png"}})",
       R"(invalid type: string "icons/32x32.png", expected a sequence)"},
      {R"({"identifier": "a", "build": {"frontendDist": 1}})", "invalid type: integer `1`, expected a string"},
      {R"({"identifier": "a", "plugins": []})", "invalid type: sequence, expected a map"},
      {R"(["identifier"])", "invalid type: sequence, expected struct Config"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    // The duplicate cases have to go in as text, since a parsed JSON object holds one value per
    // key and the repetition would already be lost.
    auto config = read_config_text(text);
    // Calling error() on a result that holds a value is undefined, so this must stop the test
    // first. The remaining cases are then skipped, and the trace tells which document was
    // accepted.
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(config.error(), message);
  }
}

TEST(SemVerTest, ParsesAndPrints) {
  // Parsing and printing must give back the same text. "1.2.3-rc.1+001" shows that build metadata
  // may have leading zeros, and "10.20.30-a-b.0" that a hyphen after the first belongs to the
  // pre-release part.
  for (const char* text : {"3.1.1", "0.0.0", "1.2.3-beta.1", "1.2.3+build.5", "1.2.3-rc.1+001", "10.20.30-a-b.0"}) {
    auto version = SemVer::parse(text);
    ASSERT_TRUE(version.has_value()) << text << ": " << version.error();
    EXPECT_EQ(version->to_string(), text);
  }
  auto orbilo = SemVer::parse("3.1.1");
  // Without suffixes both strings are empty, and printing must then leave out the "-" and the "+".
  EXPECT_EQ(*orbilo, (SemVer{3, 1, 1, "", ""}));
  // The separators are not stored: "-beta.1+build.5" splits into "beta.1" and "build.5".
  auto full = SemVer::parse("1.2.3-beta.1+build.5");
  EXPECT_EQ(full->pre, "beta.1");
  EXPECT_EQ(full->build, "build.5");
  // Refused are too few or too many parts, a prefix, empty suffixes or identifiers, stray blanks
  // and characters outside the allowed set. A leading zero is an error in a version number and in
  // a numeric pre-release part, so "3.1.1-01" fails although "+001" passes. The twenty nines
  // exceed 64 bits and must fail instead of wrapping around.
  for (const char* text : {"", "3.1", "3.1.1.1", "v3.1.1", "03.1.1", "3.1.1-", "3.1.1+", "3.1.1-01", "3.1.1-a..b",
                           "3.1.x", "3.1.1 ", "99999999999999999999.0.0", "1.2.3-a_b"}) {
    EXPECT_FALSE(SemVer::parse(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace veloro::config
