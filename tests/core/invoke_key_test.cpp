/*
 * Checks the Z85 codec against fixed vectors and malformed input, then uses the decoder to check
 * generated invoke keys. The codec turns each four bytes into five characters, and a failed call
 * gives an empty result that tests as false.
 */
#include "core/app/invoke_key.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace veloro;

TEST(Z85, EncodesAndDecodesKnownVectors) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string text;
  };
  const Case cases[] = {
      {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},
      {{0, 0, 0, 0}, "00000"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(z85_encode(c.bytes), c.text);
    EXPECT_EQ(z85_decode(c.text), c.bytes);
  }
}

TEST(Z85, RefusesLengthsThatAreNotWholeGroups) {
  std::vector<uint8_t> three = {1, 2, 3};
  EXPECT_FALSE(z85_encode(three));
  EXPECT_FALSE(z85_decode("abcd"));
  EXPECT_FALSE(z85_decode("abc d"));   // space is not in the alphabet
  // Each '#' is digit 84, so the group is worth 85^5 - 1 = 4437053124, more than four bytes can
  // hold.
  EXPECT_FALSE(z85_decode("#####"));  // above 2^32 - 1
}

TEST(InvokeKey, IsTwentyCharactersOfTheAlphabetAndFreshEachTime) {
  const std::string alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string key = generate_invoke_key();
    ASSERT_EQ(key.size(), 20u);
    EXPECT_EQ(key.find_first_not_of(alphabet), std::string::npos) << key;
    // Twenty characters are four groups of five, which decode to 4 * 4 = 16 bytes.
    auto bytes = z85_decode(key);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 16u);
    seen.insert(key);
  }
  EXPECT_EQ(seen.size(), 50u);
}
