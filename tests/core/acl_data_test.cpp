// Reading the access-control declaration: every grant field, scopes, and
// refusals of malformed tables.
#include <gtest/gtest.h>

#include "core/config/acl_data.hpp"

namespace veloro {
namespace {

TEST(AclDataTest, EmptyDeclarationGrantsNothing) {
  for (const char* text : {"{}", R"({"allowed": {}, "denied": {}, "commandScopes": {}, "globalScopes": {},
                                     "hasAppManifest": false})"}) {
    auto acl = read_acl_text(text);
    ASSERT_TRUE(acl.has_value()) << acl.error();
    EXPECT_TRUE(acl->allowed.empty());
    EXPECT_TRUE(acl->denied.empty());
    EXPECT_TRUE(acl->command_scopes.empty());
    EXPECT_TRUE(acl->global_scopes.empty());
    EXPECT_FALSE(acl->has_app_manifest);
  }
}

TEST(AclDataTest, ReadsEveryGrantField) {
  auto acl = read_acl_text(R"({
    "allowed": {
      "plugin:window|set_title": [
        { "context": "local", "windows": ["ma*", "other"], "webviews": [] },
        { "context": { "remote": "https://*.orbilo.fr/*" }, "webviews": ["main"], "scope": 18446744073709551615 }
      ],
      "greet": [ {} ],
      "plugin:app|version": []
    },
    "denied": { "plugin:opener|open_url": [ { "context": { "remote": "https://evil.example/*" } } ] },
    "commandScopes": { "0": { "allow": [ { "url": "https://x/*" }, 3 ] }, "42": { "deny": ["y", null] } },
    "globalScopes": { "opener": { "allow": [ { "path": "$HOME/**" } ], "deny": [] }, "__app-acl__": {} },
    "hasAppManifest": true,
    "somethingNew": 1
  })");
  ASSERT_TRUE(acl.has_value()) << acl.error();

  ASSERT_EQ(acl->allowed.size(), 3u);  // ordered by command
  EXPECT_EQ(acl->allowed[0].first, "greet");
  EXPECT_EQ(acl->allowed[1].first, "plugin:app|version");
  EXPECT_TRUE(acl->allowed[1].second.empty());
  EXPECT_EQ(acl->allowed[2].first, "plugin:window|set_title");

  const AclGrantData& defaults = acl->allowed[0].second.at(0);
  EXPECT_FALSE(defaults.remote);  // a grant without context is local
  EXPECT_TRUE(defaults.windows.empty() && defaults.webviews.empty());
  EXPECT_FALSE(defaults.scope_id);

  const auto& grants = acl->allowed[2].second;
  ASSERT_EQ(grants.size(), 2u);
  EXPECT_FALSE(grants[0].remote);
  EXPECT_EQ(grants[0].windows, (std::vector<std::string>{"ma*", "other"}));
  EXPECT_TRUE(grants[0].webviews.empty());
  EXPECT_TRUE(grants[1].remote);
  EXPECT_EQ(grants[1].url_pattern, "https://*.orbilo.fr/*");
  EXPECT_EQ(grants[1].webviews, (std::vector<std::string>{"main"}));
  EXPECT_EQ(grants[1].scope_id, UINT64_MAX);

  ASSERT_EQ(acl->denied.size(), 1u);
  EXPECT_EQ(acl->denied[0].first, "plugin:opener|open_url");
  EXPECT_TRUE(acl->denied[0].second.at(0).remote);
  EXPECT_EQ(acl->denied[0].second.at(0).url_pattern, "https://evil.example/*");

  ASSERT_EQ(acl->command_scopes.size(), 2u);
  EXPECT_EQ(acl->command_scopes.at(0).allow,
            (std::vector<nlohmann::json>{nlohmann::json{{"url", "https://x/*"}}, nlohmann::json(3)}));
  EXPECT_TRUE(acl->command_scopes.at(0).deny.empty());
  EXPECT_EQ(acl->command_scopes.at(42).deny, (std::vector<nlohmann::json>{"y", nullptr}));

  ASSERT_EQ(acl->global_scopes.size(), 2u);
  EXPECT_EQ(acl->global_scopes.at("opener").allow.at(0)["path"], "$HOME/**");
  EXPECT_TRUE(acl->global_scopes.at("__app-acl__").allow.empty());
  EXPECT_TRUE(acl->has_app_manifest);
}

TEST(AclDataTest, RefusedDeclarations) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"allowed": {"a": []}, "allowed": {}})", "duplicate field `allowed`"},
      {R"({"allowed": {"a": [{"windows": [], "windows": []}]}})", "duplicate field `windows`"},
      {R"({"allowed": {"a": [{"context": "remote"}]}})", "unknown variant `remote`, expected `local` or `remote`"},
      {R"({"allowed": {"a": [{"context": "Local"}]}})", "unknown variant `Local`, expected `local` or `remote`"},
      {R"({"allowed": {"a": [{"context": {"url": "x"}}]}})", "missing field `remote`"},
      {R"({"allowed": {"a": [{"context": {"remote": 1}}]}})", "invalid type: integer `1`, expected a string"},
      {R"({"allowed": {"a": [{"context": 1}]}})", "invalid type: integer `1`, expected a grant context"},
      {R"({"allowed": {"a": [{"windows": "main"}]}})", R"(invalid type: string "main", expected a sequence)"},
      {R"({"allowed": {"a": [{"webviews": [1]}]}})", "invalid type: integer `1`, expected a string"},
      {R"({"allowed": {"a": [{"scope": -1}]}})", "invalid value: integer `-1`, expected u64"},
      {R"({"allowed": {"a": [{"scope": "1"}]}})", R"(invalid type: string "1", expected u64)"},
      {R"({"allowed": {"a": {}}})", "invalid type: map, expected a sequence"},
      {R"({"allowed": []})", "invalid type: sequence, expected a map"},
      {R"({"denied": {"a": ["x"]}})", R"(invalid type: string "x", expected struct CommandGrant)"},
      {R"({"commandScopes": {"seven": {}}})", R"(invalid value: string "seven", expected a scope id (u64))"},
      {R"({"commandScopes": {"-1": {}}})", R"(invalid value: string "-1", expected a scope id (u64))"},
      {R"({"commandScopes": {"1": {"allow": {}}}})", "invalid type: map, expected a sequence"},
      {R"({"globalScopes": {"opener": []}})", "invalid type: sequence, expected struct ScopeEntry"},
      {R"({"hasAppManifest": "yes"})", R"(invalid type: string "yes", expected a boolean)"},
      {R"([])", "invalid type: sequence, expected struct AclData"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    auto acl = read_acl_text(text);
    ASSERT_FALSE(acl.has_value());
    EXPECT_EQ(acl.error(), message);
  }
}

}  // namespace
}  // namespace veloro
