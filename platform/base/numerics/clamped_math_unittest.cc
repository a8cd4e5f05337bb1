/*
 * Checks saturating arithmetic and the conversions beneath it: a result past a type's limits stops
 * at the nearer limit, and floating-point input is truncated toward zero. The free functions come
 * first, then the wrapper class built on them, then a table of doubles cast to three integer
 * widths, and last the range test and the cast that ends the process.
 */
#include "platform/base/numerics/clamped_math.h"

#include <cstdint>
#include <limits>

#include "gtest/gtest.h"
#include "platform/base/numerics/safe_conversions.h"

namespace base {
namespace {

template <class T>
constexpr T kMaxOf = std::numeric_limits<T>::max();
template <class T>
constexpr T kMin = std::numeric_limits<T>::lowest();

TEST(ClampedMathTest, SaturatesAtLimits) {
  EXPECT_EQ(ClampAdd(kMaxOf<int>, 1), kMaxOf<int>);
  EXPECT_EQ(ClampAdd(kMin<int>, -1), kMin<int>);
  EXPECT_EQ(ClampSub(kMin<int>, 1), kMin<int>);
  // The exact difference is 2147483648, held in 128 bits and then clamped down by one to the
  // maximum.
  EXPECT_EQ(ClampSub(0, kMin<int>), kMaxOf<int>);
  EXPECT_EQ(ClampMul(kMaxOf<int>, -2), kMin<int>);
  // The product is 2^126, which still fits in 128 bits, so ClampWide yields the maximum here and
  // not the overflow branch of ClampMul.
  EXPECT_EQ(ClampMul(kMin<int64_t>, kMin<int64_t>), kMaxOf<int64_t>);
  EXPECT_EQ(ClampMul(kMin<int64_t>, kMaxOf<int64_t>), kMin<int64_t>);
  // The 128-bit difference is -1, below the lowest unsigned value, so it clamps to 0 instead of
  // wrapping.
  EXPECT_EQ(ClampSub(0u, 1u), 0u);
  EXPECT_EQ(ClampAdd(kMaxOf<uint64_t>, kMaxOf<uint64_t>), kMaxOf<uint64_t>);
  EXPECT_EQ(ClampAdd(40, 2), 42);
  EXPECT_DOUBLE_EQ(ClampMul(1.5, 2), 3.0);
}

TEST(ClampedMathTest, ClampedNumericArithmetic) {
  ClampedNumeric<int32_t> value = kMaxOf<int32_t> - 5;
  value += 10;
  EXPECT_EQ(value.RawValue(), kMaxOf<int32_t>);
  // Negating 2147483647 gives -2147483647, one above the minimum; subtracting 10 then passes the
  // limit and saturates.
  value = -value - 10;
  EXPECT_EQ(value.RawValue(), kMin<int32_t>);
  // The implicit conversion saturates a second time, from the int32_t minimum to -32768.
  int16_t narrow = value;
  EXPECT_EQ(narrow, kMin<int16_t>);
  EXPECT_EQ((ClampedNumeric<int>(3) * 4 + 1).RawValue(), 13);
  EXPECT_EQ(ClampedNumeric<uint8_t>(300).RawValue(), 255);
}

struct SaturatedCastCase {
  double input;
  int32_t as_int32;
  int16_t as_int16;
  uint8_t as_uint8;
};

class SaturatedCastTest : public testing::TestWithParam<SaturatedCastCase> {};

TEST_P(SaturatedCastTest, FloatToInteger) {
  const SaturatedCastCase& c = GetParam();
  EXPECT_EQ(saturated_cast<int32_t>(c.input), c.as_int32);
  EXPECT_EQ(saturated_cast<int16_t>(c.input), c.as_int16);
  EXPECT_EQ(saturated_cast<uint8_t>(c.input), c.as_uint8);
  // Goes through float as well, so as_int32 in each row has to hold for the input rounded to float
  // too.
  EXPECT_EQ(saturated_cast<int32_t>(static_cast<float>(c.input)), c.as_int32);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
INSTANTIATE_TEST_SUITE_P(
    All, SaturatedCastTest,
    testing::Values(SaturatedCastCase{0.0, 0, 0, 0}, SaturatedCastCase{-0.9, 0, 0, 0},
                    SaturatedCastCase{2.9, 2, 2, 2}, SaturatedCastCase{-2.9, -2, -2, 0},
                    SaturatedCastCase{40000.0, 40000, 32767, 255},
                    SaturatedCastCase{-40000.0, -40000, -32768, 0},
                    SaturatedCastCase{3e9, kMaxOf<int32_t>, 32767, 255},
                    SaturatedCastCase{-3e9, kMin<int32_t>, -32768, 0},
                    SaturatedCastCase{kInf, kMaxOf<int32_t>, 32767, 255},
                    SaturatedCastCase{-kInf, kMin<int32_t>, -32768, 0},
                    SaturatedCastCase{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0}));

TEST(SafeConversionsTest, IntegerCastsAndRanges) {
  EXPECT_EQ(saturated_cast<uint32_t>(-1), 0u);
  EXPECT_EQ(saturated_cast<int32_t>(kMaxOf<uint64_t>), kMaxOf<int32_t>);
  // The fraction is dropped before comparing: 2147483647.9 becomes the maximum and fits,
  // 2147483648.0 equals the exclusive bound 2^31, and -2147483648.9 becomes the minimum.
  EXPECT_TRUE(IsValueInRangeForNumericType<int32_t>(2147483647.9));
  EXPECT_FALSE(IsValueInRangeForNumericType<int32_t>(2147483648.0));
  EXPECT_TRUE(IsValueInRangeForNumericType<int32_t>(-2147483648.9));
  EXPECT_FALSE(IsValueInRangeForNumericType<uint32_t>(-1));
  EXPECT_EQ(checked_cast<uint8_t>(200), 200);
}

TEST(SafeConversionsDeathTest, CheckedCastOutOfRange) {
  EXPECT_DEATH((void)checked_cast<uint8_t>(256), "out of range");
}

}  // namespace
}  // namespace base
