// The default window icon as the app plugin hands it out: a copy of the
// compiled-in pixels each time, and nothing for an application without one.
#include <gtest/gtest.h>

#include "plugins/app/app_commands.hpp"

namespace veloro::test {
namespace {

using plugins::app::default_icon_copy;

TEST(AppDefaultIcon, EachCopyHoldsTheIconsPixels) {
  runtime::Icon icon{{1, 2, 3, 4, 5, 6, 7, 8}, 2, 1};
  auto first = default_icon_copy(icon);
  auto second = default_icon_copy(icon);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_NE(first->rgba().data(), second->rgba().data());
  for (const auto& copy : {first, second}) {
    EXPECT_EQ(copy->rgba(), icon.rgba);
    EXPECT_EQ(copy->width(), 2u);
    EXPECT_EQ(copy->height(), 1u);
  }
}

TEST(AppDefaultIcon, NoPixelsMeansNoIcon) {
  EXPECT_EQ(default_icon_copy(runtime::Icon{}), nullptr);
  EXPECT_EQ(default_icon_copy(runtime::Icon{{}, 32, 32}), nullptr);
}

}  // namespace
}  // namespace veloro::test
