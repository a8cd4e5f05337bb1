/*
 * Pins down the argument order, the export order, and the results of mapping and inverting simple
 * matrices.
 */
#include "platform/skia/sk_m44.h"

#include "gtest/gtest.h"

namespace {

TEST(SkM44Test, RowMajorArgumentsColumnMajorExport) {
  SkM44 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  EXPECT_EQ(m.rc(0, 3), 4);
  EXPECT_EQ(m.rc(3, 0), 13);
  float col[16];
  m.getColMajor(col);
  // Index 1 is row 1 of column 0, hence 5; index 4 starts column 1, hence 2.
  EXPECT_EQ(col[1], 5);
  EXPECT_EQ(col[4], 2);
  EXPECT_EQ(SkM44(), SkM44::Scale(1, 1));
  SkV4 v = SkM44::Translate(1, 2, 3).map(1, 1, 1, 1);
  EXPECT_EQ(v, (SkV4{2, 3, 4, 1}));
  SkM44 inverse;
  ASSERT_TRUE(SkM44::Scale(2, 4).invert(&inverse));
  EXPECT_EQ(inverse, SkM44::Scale(0.5f, 0.25f));
  EXPECT_FALSE(SkM44::Scale(0, 1).invert(&inverse));
}

}  // namespace
