// The one decimal reader under header values, version numbers and scope ids.
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/text/decimal_number.hpp"

namespace veloro::runtime {
namespace {

TEST(DecimalNumber, ReadsWholeUnsignedDecimalsAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<uint32_t> value;
  };
  const Case cases[] = {
      {"0", 0u},
      {"007", 7u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},  // one past the type's end
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+1", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // an Arabic-Indic digit is no ASCII digit
  };
  for (const auto& c : cases) EXPECT_EQ(parse_decimal<uint32_t>(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(parse_decimal<uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(parse_decimal<uint64_t>("18446744073709551616"), std::nullopt);
}

}  // namespace
}  // namespace veloro::runtime
