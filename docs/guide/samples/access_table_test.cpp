// The access table of the guide's "Granting commands to pages" chapter: it
// loads, and grants or refuses exactly the calls the chapter says it does.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/config/acl_data.hpp"
#include "ipc/authority/command_authority.hpp"

namespace veloro {
namespace {

ipc::CommandAuthority load_table() {
  std::ifstream file(GUIDE_ACCESS_TABLE);
  std::stringstream text;
  text << file.rdbuf();
  auto acl = read_acl_text(text.str());
  EXPECT_TRUE(acl.has_value()) << (acl ? "" : acl.error());
  if (!acl) return {};
  auto authority = ipc::CommandAuthority::from_acl(*acl);
  EXPECT_TRUE(authority.has_value());
  return authority ? std::move(*authority) : ipc::CommandAuthority{};
}

struct Call {
  const char* command;
  const char* window;
  const char* webview;
  CallOrigin origin;
  bool allowed;
};

TEST(AccessTable, GrantsWhatTheGuideSays) {
  ipc::CommandAuthority authority = load_table();
  ASSERT_TRUE(authority.has_app_manifest());
  const Call calls[] = {
      // "windows": only the window labelled main may set its title.
      {"plugin:window|set_title", "main", "main", CallOrigin::local(), true},
      {"plugin:window|set_title", "settings", "settings", CallOrigin::local(), false},
      // A local grant says nothing about remote pages, even in the main window.
      {"plugin:window|set_title", "main", "main", CallOrigin::remote_page("https://docs.example.org/a"), false},
      // "webviews": a glob over webview labels, whatever window holds them.
      {"plugin:window|close", "main", "editor-2", CallOrigin::local(), true},
      {"plugin:window|close", "main", "main", CallOrigin::local(), false},
      // "context" remote: only pages whose address matches the pattern.
      {"plugin:opener|open_url", "main", "main", CallOrigin::remote_page("https://docs.example.org/start"), true},
      {"plugin:opener|open_url", "main", "main", CallOrigin::remote_page("https://example.com/"), false},
      {"plugin:opener|open_url", "main", "main", CallOrigin::local(), false},
      // The application's own command needs a grant because of hasAppManifest.
      {"greet", "main", "main", CallOrigin::local(), true},
      {"farewell", "main", "main", CallOrigin::local(), false},
  };
  for (const Call& call : calls) {
    auto grants = authority.resolve(call.command, call.window, call.webview, call.origin);
    auto decision = ipc::decide(call.command, call.origin, authority.has_app_manifest(), grants);
    EXPECT_EQ(std::holds_alternative<ipc::AccessGranted>(decision), call.allowed)
        << call.command << " from window " << call.window << ", webview " << call.webview
        << (call.origin.remote ? " at " + call.origin.url : std::string(" (local)"));
  }
}

TEST(AccessTable, DenialWinsOverGrant) {
  ipc::CommandAuthority authority = load_table();
  // The editor webviews may close their window, but never from a remote page.
  EXPECT_EQ(authority.resolve("plugin:window|close", "main", "editor-1",
                              CallOrigin::remote_page("https://docs.example.org/")),
            nullptr);
}

TEST(AccessTable, ScopesReachTheCommand) {
  ipc::CommandAuthority authority = load_table();
  auto grants = authority.resolve("plugin:opener|open_url", "main", "main",
                                  CallOrigin::remote_page("https://docs.example.org/start"));
  ASSERT_TRUE(grants);
  ASSERT_EQ(grants->size(), 1u);
  ASSERT_EQ(grants->front().scope_id, 1u);
  const AclScopeData* command_scope = authority.command_scope(1);
  ASSERT_NE(command_scope, nullptr);
  ASSERT_EQ(command_scope->allow.size(), 1u);
  EXPECT_EQ(command_scope->allow[0]["url"], "https://docs.example.org/*");
  const AclScopeData* plugin_scope = authority.global_scope("opener");
  ASSERT_NE(plugin_scope, nullptr);
  ASSERT_EQ(plugin_scope->deny.size(), 1u);
  EXPECT_EQ(plugin_scope->deny[0]["path"], "$HOME/.ssh/**");
}

}  // namespace
}  // namespace veloro
