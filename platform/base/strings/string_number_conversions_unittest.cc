/*
 * Checks number and byte conversions, mostly at their edges: range limits, infinity, NaN and empty
 * input.
 */
#include "platform/base/strings/string_number_conversions.h"

#include <cmath>
#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(StringNumberConversionsTest, NumberToString) {
  EXPECT_EQ(NumberToString(-42), "-42");
  // The minimum has no positive counterpart in int64_t, so a conversion that negated it first
  // would overflow.
  EXPECT_EQ(NumberToString(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(NumberToString(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(NumberToString(0.1), "0.1");
  EXPECT_EQ(NumberToString(2.0), "2");
  EXPECT_EQ(NumberToString(1e100), "1e+100");
  EXPECT_EQ(NumberToString(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(NumberToString(std::nan("")), "nan");
}

TEST(StringNumberConversionsTest, HexEncode) {
  const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(HexEncode(bytes, sizeof(bytes)), "000FA5FF");
  // A default span has a null data pointer; with size 0 nothing is read through it.
  EXPECT_EQ(HexEncode(std::span<const uint8_t>()), "");
}

}  // namespace
}  // namespace base
