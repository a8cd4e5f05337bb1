/*
 * Tests the matrix through mapped points with a small tolerance, and concatenation through exact
 * bytes. The exact test compares setConcat, including its shortcut for translations, with a plain
 * triple loop over ordinary and extreme values.
 */
#include "platform/skia/sk_matrix.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "gtest/gtest.h"

namespace {

void ExpectNear(SkPoint a, SkPoint b) {
  EXPECT_NEAR(a.fX, b.fX, 1e-4);
  EXPECT_NEAR(a.fY, b.fY, 1e-4);
}

TEST(SkMatrixTest, PreAndPostOperationsOrder) {
  SkMatrix m = SkMatrix::Translate(10, 20);
  m.preScale(2, 3);  // scale first, then translate
  // x = 1 * 2 + 10 = 12 and y = 1 * 3 + 20 = 23; translating first would give 22 and 63.
  ExpectNear(m.mapXY(1, 1), {12, 23});
  m.postScale(0.5f, 1);  // then halve x
  ExpectNear(m.mapXY(1, 1), {6, 23});
  m.preTranslate(1, 0);
  // The new translation acts first, so (0, 1) becomes (1, 1) and lands where that point did
  // before.
  ExpectNear(m.mapXY(0, 1), {6, 23});
  EXPECT_TRUE(m.isScaleTranslate());
  EXPECT_TRUE(SkMatrix::I().isIdentity());
}

TEST(SkMatrixTest, RectToRectFillAndInverse) {
  SkMatrix m;
  ASSERT_TRUE(m.setRectToRect(SkRect::MakeXYWH(1, 1, 2, 4), SkRect::MakeXYWH(10, 20, 8, 2),
                              SkMatrix::kFill_ScaleToFit));
  EXPECT_EQ(m.mapRect(SkRect::MakeXYWH(1, 1, 2, 4)), SkRect::MakeXYWH(10, 20, 8, 2));
  SkMatrix inverse;
  ASSERT_TRUE(m.invert(&inverse));
  // The forward matrix is x * 4 + 6 and y * 0.5 + 19.5, so the inverse gives (18 - 6) / 4 = 3 and
  // (22 - 19.5) / 0.5 = 5.
  ExpectNear(inverse.mapXY(18, 22), {3, 5});
  EXPECT_FALSE(SkMatrix::Scale(0, 1).invert(&inverse));
  EXPECT_FALSE(SkMatrix::MakeAll(NAN, 0, 0, 0, 1, 0, 0, 0, 1).invert(&inverse));
  EXPECT_FALSE(m.setRectToRect(SkRect::MakeEmpty(), SkRect::MakeWH(1, 1), SkMatrix::kFill_ScaleToFit));
}

TEST(SkMatrixTest, PerspectiveMapsThroughW) {
  SkMatrix m = SkMatrix::MakeAll(1, 0, 0, 0, 1, 0, 0.5f, 0, 1);
  // w = 0.5 * 2 + 1 = 2, which halves both coordinates.
  ExpectNear(m.mapXY(2, 4), {1, 2});
  EXPECT_TRUE(m.hasPerspective());
  EXPECT_FALSE(m.rectStaysRect());
}

// The product of the 3x3 values as sums in double, row by column, in index order.
SkMatrix ReferenceConcat(const SkMatrix& a, const SkMatrix& b) {
  float av[9], bv[9], r[9];
  a.get9(av);
  b.get9(bv);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += double{av[row * 3 + k]} * bv[k * 3 + col];
      r[row * 3 + col] = static_cast<float>(sum);
    }
  }
  SkMatrix m;
  m.set9(r);
  return m;
}

TEST(SkMatrixTest, ConcatIsTheProductBitForBit) {
  const float kInf = INFINITY;
  // The first four are finite and can take the translation shortcut; the infinite and NaN ones
  // must fall back to the full sums.
  const SkMatrix kFirst[] = {
      SkMatrix::I(),
      SkMatrix::MakeAll(-0.0f, 2.5f, -0.0f, 1e30f, -0.0f, 3.1f, 0, 0, 1),
      SkMatrix::MakeAll(0.956f, -0.292f, 2.69f, 0.292f, 0.956f, -1.99f, 1e-3f, -2e-3f, 1.5f),
      SkMatrix::MakeAll(1e-40f, -1e38f, 7, 3e38f, 1, -0.0f, 0, 0, 1),
      SkMatrix::MakeAll(kInf, 0, 1, 0, 1, 2, 0, 0, 1),
      SkMatrix::MakeAll(1, NAN, 1, 0, 1, 2, 0, 0, 1),
  };
  // The first five count as translations, including the one with -0 entries and those with
  // infinite or NaN offsets. The last two use the general path.
  const SkMatrix kSecond[] = {
      SkMatrix::Translate(3.25f, -7.5f),
      SkMatrix::Translate(-0.0f, 1e38f),
      SkMatrix::Translate(kInf, 1),
      SkMatrix::Translate(NAN, 0),
      SkMatrix::MakeAll(1, -0.0f, 4, -0.0f, 1, 5, -0.0f, -0.0f, 1),
      SkMatrix::Scale(2, 0.5f),
      SkMatrix::MakeAll(0.5f, 1, 2, 3, 4, 5, 0.25f, 0, 2),
  };
  for (size_t i = 0; i < std::size(kFirst); ++i) {
    for (size_t j = 0; j < std::size(kSecond); ++j) {
      float got[9], expected[9];
      SkMatrix::Concat(kFirst[i], kSecond[j]).get9(got);
      ReferenceConcat(kFirst[i], kSecond[j]).get9(expected);
      // Bytes are compared because == treats -0 and +0 as equal and a NaN as unequal to itself.
      EXPECT_EQ(std::memcmp(got, expected, sizeof(got)), 0) << i << " x " << j;
    }
  }
}

}  // namespace
