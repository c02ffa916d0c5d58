// The app plugin's permission table against its commands: one allow and one
// deny for each of the thirteen, named in kebab case, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>

#include "plugins/app/app_commands.hpp"
#include "plugins/app/app_permissions.hpp"

namespace veloro::test {
namespace {

TEST(AppPermissions, EveryCommandHasItsAllowAndDeny) {
  const auto& table = plugins::app::app_permissions();
  auto commands = plugins::app::app_commands().names();
  ASSERT_EQ(commands.size(), 13u);
  ASSERT_EQ(table.size(), 2 * commands.size());
  for (const auto& command : commands) {
    std::string kebab = command;
    std::ranges::replace(kebab, '_', '-');
    auto allow = std::ranges::find(table, "allow-" + kebab, &ipc::Permission::identifier);
    auto deny = std::ranges::find(table, "deny-" + kebab, &ipc::Permission::identifier);
    ASSERT_TRUE(allow != table.end() && deny != table.end()) << command;
    EXPECT_EQ(allow->allow_commands, std::vector<std::string>{command});
    EXPECT_TRUE(allow->deny_commands.empty()) << command;
    EXPECT_EQ(deny->deny_commands, std::vector<std::string>{command});
    EXPECT_TRUE(deny->allow_commands.empty()) << command;
  }
  EXPECT_NE(std::ranges::find(table, "allow-fetch-data-store-identifiers", &ipc::Permission::identifier), table.end());
}

}  // namespace
}  // namespace veloro::test
