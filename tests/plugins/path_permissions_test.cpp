// The path plugin's command table and the permissions declared over it.
#include <gtest/gtest.h>

#include <algorithm>

#include "plugins/path/path_commands.hpp"
#include "plugins/path/path_permissions.hpp"

namespace veloro::test {
namespace {

// Checks the command names against a fixed, ordered list, then looks up an allow and a deny
// permission for each, with dashes for underscores: is_absolute needs allow-is-absolute and
// deny-is-absolute.
TEST(PathPermissions, AllowAndDenyForEachOfTheEightCommands) {
  const std::vector<std::string> commands = {"basename", "dirname", "extname", "is_absolute",
                                             "join",     "normalize", "resolve", "resolve_directory"};
  EXPECT_EQ(plugins::path::path_commands().names(), commands);
  const auto& table = plugins::path::path_permissions();
  // Eight commands give 16 entries; as the loop finds 16 different identifiers, this count leaves
  // no room for an extra permission.
  EXPECT_EQ(table.size(), 2 * commands.size());
  for (const auto& command : commands) {
    std::string kebab = command;
    std::ranges::replace(kebab, '_', '-');
    auto allow = std::ranges::find(table, "allow-" + kebab, &ipc::Permission::identifier);
    auto deny = std::ranges::find(table, "deny-" + kebab, &ipc::Permission::identifier);
    ASSERT_TRUE(allow != table.end() && deny != table.end()) << command;
    EXPECT_EQ(allow->allow_commands, std::vector<std::string>{command});
    EXPECT_EQ(deny->deny_commands, std::vector<std::string>{command});
  }
}

}  // namespace
}  // namespace veloro::test
