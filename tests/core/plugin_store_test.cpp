/*
 * Checks how the plugin store orders and replaces plugins that share a name, and which names the
 * plugin builder refuses. The store tests register built plugins one by one and read them back as
 * a list or by name. The refusal ends the process, so it is observed from a child.
 */
#include "core/plugin/plugin_builder.hpp"
#include "core/plugin/plugin_store.hpp"

#include <gtest/gtest.h>

#include "support/scenario.hpp"

using namespace veloro;

namespace {
std::vector<std::string> names(const PluginStore& store) {
  std::vector<std::string> result;
  for (const auto& plugin : store.plugins()) result.emplace_back(plugin->name());
  return result;
}
}  // namespace

TEST(PluginStore, SameNameReplacesAndMovesToTheEnd) {
  struct Case {
    std::vector<std::string> registered;
    std::vector<std::string> expected;
  };
  // In the third case the second "window" removes the first and goes in after "event"; "path" then
  // follows it, giving event, window, path.
  const Case cases[] = {
      {{"a", "b", "c"}, {"a", "b", "c"}},
      {{"a", "b", "a"}, {"b", "a"}},
      {{"window", "event", "window", "path"}, {"event", "window", "path"}},
      {{"x", "x", "x"}, {"x"}},
  };
  for (const auto& c : cases) {
    PluginStore store;
    for (const auto& name : c.registered) store.register_plugin(PluginBuilder(name).build());
    EXPECT_EQ(names(store), c.expected);
  }
}

TEST(PluginStore, KeepsTheSecondOfTwoSameNamedPlugins) {
  PluginStore store;
  auto first = PluginBuilder("opener").build();
  auto second = PluginBuilder("opener").build();
  store.register_plugin(first);
  store.register_plugin(second);
  ASSERT_EQ(store.plugins().size(), 1u);
  // Both plugins have the same name, so only comparing the pointers tells which one stayed.
  EXPECT_EQ(store.plugins()[0], second);
  EXPECT_EQ(store.find("opener"), second.get());
  EXPECT_EQ(store.find("missing"), nullptr);
}

TEST(PluginBuilder, ReservedNamesStopTheProgramWithValidPlugin) {
  for (const char* reserved : {"core", "veloro"}) {
    auto result = test::run_scenario([&] { PluginBuilder(reserved).build(); });
    EXPECT_FALSE(result.exited) << reserved;
    EXPECT_EQ(result.signal, SIGABRT) << reserved;
    // rfind with position 0 matches only at the start, so the message must open with this text.
    EXPECT_EQ(result.err.rfind("valid plugin: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(reserved), std::string::npos) << result.err;
  }
  // Names that merely contain a reserved word are fine.
  EXPECT_EQ(PluginBuilder("veloro-extra").build()->name(), "veloro-extra");
  EXPECT_EQ(PluginBuilder("Core").build()->name(), "Core");
}
