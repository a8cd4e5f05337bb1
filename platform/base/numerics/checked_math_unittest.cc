/*
 * Exercises arithmetic that turns an unrepresentable result into a lasting invalid state instead
 * of wrapping. The cases go from single operations at the edges of a type, through a chain that
 * continues after an overflow, to operands and outputs of other types, and end with the process
 * death that reading an invalid value causes.
 */
#include "platform/base/numerics/checked_math.h"

#include <cstdint>
#include <limits>

#include "gtest/gtest.h"

namespace base {
namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

TEST(CheckedNumericTest, ValidityAtLimits) {
  EXPECT_TRUE((CheckedNumeric<int>(kIntMax - 1) + 1).IsValid());
  EXPECT_FALSE((CheckedNumeric<int>(kIntMax) + 1).IsValid());
  EXPECT_FALSE((CheckedNumeric<int>(kIntMin) - 1).IsValid());
  // int has one more negative value than positive ones, so negating the minimum, or dividing it by
  // -1, gives 2147483648, one past the maximum.
  EXPECT_FALSE((-CheckedNumeric<int>(kIntMin)).IsValid());
  EXPECT_FALSE((CheckedNumeric<int>(kIntMin) / -1).IsValid());
  EXPECT_FALSE((CheckedNumeric<int>(5) / 0).IsValid());
  EXPECT_FALSE((CheckedNumeric<int>(5) % 0).IsValid());
  CheckedNumeric<uint32_t> unsigned_value = 0;
  unsigned_value -= 1;
  EXPECT_FALSE(unsigned_value.IsValid());
  EXPECT_FALSE(CheckedNumeric<int>(3.0e10).IsValid());
  EXPECT_FALSE(CheckedNumeric<int>(std::numeric_limits<double>::quiet_NaN()).IsValid());
  // 65536 * 32768 is 2^31, one past the int maximum, while 65536 * 32767 is 2147418112, so the
  // plain int product below does not overflow either.
  EXPECT_FALSE(CheckMul(65536, 32768).IsValid());
  EXPECT_EQ(CheckMul(65536, 32767).ValueOrDie(), 65536 * 32767);
}

TEST(CheckedNumericTest, InvalidityIsSticky) {
  CheckedNumeric<int> value = kIntMax;
  value += 1;
  value -= 1;
  // Subtracting 1 would bring the value back into range and multiplying by 0 would give 0, yet
  // neither makes it valid again.
  value *= 0;
  EXPECT_FALSE(value.IsValid());
  EXPECT_EQ(value.ValueOrDefault(-7), -7);
  int out = 99;
  EXPECT_FALSE(value.AssignIfValid(&out));
  EXPECT_EQ(out, 99);
}

TEST(CheckedNumericTest, MixedTypesAndNarrowingOutput) {
  // height x row bytes with a size_t factor, as buffer sizes are computed.
  CheckedNumeric<int> bytes = 1000;
  bytes *= size_t{4};
  bytes *= 1000;
  EXPECT_EQ(bytes.ValueOrDie(), 4'000'000);

  CheckedNumeric<uint32_t> big = 0xFFFFFFFFu;
  uint16_t narrow = 0;
  // Success depends on the destination: 4294967295 exceeds the uint16_t maximum of 65535 but fits
  // size_t.
  EXPECT_FALSE(big.AssignIfValid(&narrow));
  size_t wide = 0;
  EXPECT_TRUE(big.AssignIfValid(&wide));
  EXPECT_EQ(wide, 0xFFFFFFFFu);

  // A negative signed operand with a large unsigned one is computed exactly.
  EXPECT_EQ((CheckedNumeric<int>(-1) + 0xFFFFFFFFu).ValueOrDie<int64_t>(), 0xFFFFFFFEll);
  // Mixed signedness computes in a signed type; the unsigned home refuses the result.
  CheckedNumeric<uint64_t> offset = CheckedNumeric<uint64_t>(0) + -1;
  EXPECT_FALSE(offset.IsValid());
  EXPECT_FALSE(CheckedNumeric<int>(-1).Cast<uint32_t>().IsValid());
  EXPECT_EQ(CheckedNumeric<int>(-5).Abs().ValueOrDie(), 5);
}

TEST(CheckedNumericDeathTest, ValueOrDieOnInvalid) {
  EXPECT_DEATH((void)(CheckedNumeric<int>(kIntMax) + 1).ValueOrDie(), "invalid CheckedNumeric");
}

}  // namespace
}  // namespace base
