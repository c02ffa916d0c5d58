// The version text the app plugin's `version` answers: major.minor.patch,
// then "-" and the pre-release part and "+" and the build part, each only
// when present; and the text reads back as the same version.
#include <gtest/gtest.h>

#include "core/context.hpp"

namespace veloro::test {
namespace {

TEST(AppVersion, TextOfEachShape) {
  struct Case {
    SemVer version;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{3, 1, 1, "", ""}, "3.1.1"},
      {{0, 0, 0, "", ""}, "0.0.0"},
      {{1, 0, 0, "beta.2", ""}, "1.0.0-beta.2"},
      {{1, 0, 0, "", "build.7"}, "1.0.0+build.7"},
      {{1, 0, 0, "rc-1.0", "20261215.sha-5114f85"}, "1.0.0-rc-1.0+20261215.sha-5114f85"},
      {{10, 20, 30, "alpha", "x"}, "10.20.30-alpha+x"},
      {{18446744073709551615u, 0, 1, "", ""}, "18446744073709551615.0.1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.version.to_string(), c.text);
    auto read_back = SemVer::parse(c.text);
    ASSERT_TRUE(read_back) << c.text << ": " << read_back.error();
    EXPECT_EQ(*read_back, c.version) << c.text;
  }
}

}  // namespace
}  // namespace veloro::test
