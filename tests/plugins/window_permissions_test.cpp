// The window and image plugins' permission tables against their commands.
#include <gtest/gtest.h>

#include <algorithm>

#include "plugins/image/image_commands.hpp"
#include "plugins/image/image_permissions.hpp"
#include "plugins/window/window_commands.hpp"
#include "plugins/window/window_permissions.hpp"

namespace veloro::test {
namespace {

// The result points into `table`, so it is valid only while that table lives; an identifier that
// isn't there gives null, which the tests use as a yes or no.
const ipc::Permission* find(const std::vector<ipc::Permission>& table, const std::string& identifier) {
  auto it = std::ranges::find(table, identifier, &ipc::Permission::identifier);
  return it == table.end() ? nullptr : &*it;
}

TEST(PluginPermissions, EveryCommandHasItsAllowAndDeny) {
  struct Case {
    std::vector<std::string> commands;
    // Only referenced, unlike the command names, which the case holds itself.
    const std::vector<ipc::Permission>& table;
  };
  for (const auto& [commands, table] : {Case{plugins::window::window_commands().names(), plugins::window::window_permissions()},
                                        Case{plugins::image::image_commands().names(), plugins::image::image_permissions()}}) {
    for (const auto& command : commands) {
      // Commands are spelled with underscores and permissions with hyphens: `set_badge_label` is
      // looked up as `allow-set-badge-label`. The copy leaves `command` as it was for the
      // comparisons below.
      std::string kebab = command;
      std::ranges::replace(kebab, '_', '-');
      const auto* allow = find(table, "allow-" + kebab);
      const auto* deny = find(table, "deny-" + kebab);
      // Stops the test here, since the next two lines dereference both pointers.
      ASSERT_TRUE(allow && deny) << command;
      EXPECT_EQ(allow->allow_commands, std::vector<std::string>{command});
      EXPECT_EQ(deny->deny_commands, std::vector<std::string>{command});
    }
  }
  const auto& window = plugins::window::window_permissions();
  ASSERT_TRUE(find(window, "allow-internal-toggle-maximize"));
  // Names of other platforms: declared, with no command behind them here.
  auto table = plugins::window::window_commands();
  for (const char* name : {"set_badge_label", "set_overlay_icon", "activity_name", "scene_identifier"}) {
    std::string kebab = name;
    std::ranges::replace(kebab, '_', '-');
    EXPECT_TRUE(find(window, "allow-" + kebab) && find(window, "deny-" + kebab)) << name;
    // The command table is asked with the underscore spelling; a hyphenated name would be absent
    // whatever the table held.
    EXPECT_FALSE(table.has(name)) << name;
  }
}

}  // namespace
}  // namespace veloro::test
