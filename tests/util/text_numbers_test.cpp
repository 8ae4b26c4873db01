// The whole-token reading of numbers in files: the token is the number or there is none, never
// a wrapped, clipped or prefix value as the C conversions give.
#include "util/text_numbers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using kordal::util::DecimalTokenNumber;
using kordal::util::TrimmedToken;
using kordal::util::WholeTokenNumber;

TEST(TextNumbers, AWholeNumberIsTheWholeTokenWithinItsType) {
  struct Case {
    const char* token;
    int base;
    std::optional<uint32_t> value;
  };
  const Case cases[] = {
      {"2", 10, 2u},
      {"007", 10, 7u},
      {"4294967295", 10, 4294967295u},
      {"4294967298", 10, {}},  // "%u" gives 2
      {"-1", 10, {}},
      {"+2", 10, {}},
      {"2x", 10, {}},
      {" 2", 10, {}},
      {"", 10, {}},
      {"1.0", 10, {}},
      {"1A0", 16, 0x1A0u},
      {"ffffffff", 16, 0xFFFFFFFFu},
      {"100000000", 16, {}},
      {"0x1A0", 16, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(WholeTokenNumber<uint32_t>(c.token, c.base), c.value) << c.token;
  EXPECT_EQ(WholeTokenNumber<int32_t>("-2147483648"), INT32_MIN);
  EXPECT_EQ(WholeTokenNumber<int32_t>("2147483648"), std::nullopt);
  EXPECT_EQ(WholeTokenNumber<uint8_t>("ff", 16), 0xFF);
  EXPECT_EQ(WholeTokenNumber<uint8_t>("100", 16), std::nullopt);
}

TEST(TextNumbers, ADecimalIsFiniteAndWhole) {
  EXPECT_EQ(DecimalTokenNumber<double>("-1.5e3"), -1500.0);
  EXPECT_EQ(DecimalTokenNumber<float>("0.25"), 0.25f);
  for (const char* token : {"", "1.5e", "1.5s", "inf", "nan", "-INF", "0x10", "1e39", " 1"})
    EXPECT_EQ(DecimalTokenNumber<float>(token), std::nullopt) << token;
  EXPECT_EQ(TrimmedToken(" \t12 \t"), "12");
  EXPECT_EQ(TrimmedToken("  "), "");
}

}  // namespace
