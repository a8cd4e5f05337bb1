/*
 * Checks the resize against a direct two-dimensional sum, against the source itself at equal size,
 * and against its own full result when a subset is asked for. It also covers flat colour and the
 * arguments that must yield an empty bitmap.
 */
#include "platform/skia/ext/image_operations.h"

#include <algorithm>
#include <cmath>

#include "gtest/gtest.h"

namespace skia {
namespace {

// Opaque blocks of 2 x 2 pixels, each block a different grey.
SkBitmap Blocks(int w, int h) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(w, h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Pixel (2, 0) gets 40 and (0, 2) gets 70; (6, 6) gets 330, which wraps to 74.
      uint32_t v = uint32_t((x / 2 * 40 + y / 2 * 70) % 256);
      *bitmap.getAddr32(x, y) = 0xFF000000u | v << 16 | v << 8 | v;
    }
  }
  return bitmap;
}

TEST(ImageOperationsTest, HalvingWithTheTriangleFilter) {
  // Halving widens the triangle to four source pixels: weights 1, 3, 3, 1 (/ 8) around each
  // pair, edges clamped.
  SkBitmap src = Blocks(8, 8);
  SkBitmap out = ImageOperations::Resize(src.pixmap(), ImageOperations::RESIZE_BETTER, 4, 4);
  ASSERT_EQ(out.width(), 4);
  // Clamps coordinates as the resize clamps its edges. One byte is enough because the blocks are
  // grey.
  auto at = [&](int x, int y) {
    return double(*src.getAddr32(std::clamp(x, 0, 7), std::clamp(y, 0, 7)) & 0xFF);
  };
  const double w[4] = {1 / 8.0, 3 / 8.0, 3 / 8.0, 1 / 8.0};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      double expected = 0;
      for (int j = 0; j < 4; ++j) {
        // Output 0 reads source -1 to 2 and output 3 reads 5 to 8, so both ends exercise the
        // clamping.
        for (int i = 0; i < 4; ++i) expected += w[i] * w[j] * at(2 * x - 1 + i, 2 * y - 1 + j);
      }
      // Rounding to a byte can be off by 0.5; the rest allows for float error.
      EXPECT_NEAR(double(*out.getAddr32(x, y) & 0xFF), expected, 0.51) << x << "," << y;
      EXPECT_EQ(*out.getAddr32(x, y) >> 24, 255u);
    }
  }
}

TEST(ImageOperationsTest, SameSizeIsExactAndSubsetsMatchTheWhole) {
  SkBitmap src = Blocks(6, 4);
  for (auto method : {ImageOperations::RESIZE_BETTER, ImageOperations::RESIZE_BEST}) {
    // At equal size each centre falls on a source pixel, where both filters are 1, and the
    // neighbours fall on their zeros.
    SkBitmap same = ImageOperations::Resize(src.pixmap(), method, 6, 4);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) EXPECT_EQ(*same.getAddr32(x, y), *src.getAddr32(x, y));
    }
    SkBitmap whole = ImageOperations::Resize(src.pixmap(), method, 15, 9);
    // Weights depend on the position in the whole result, not in the subset, so the pixels must
    // match exactly.
    SkBitmap part = ImageOperations::Resize(src.pixmap(), method, 15, 9, SkIRect::MakeXYWH(3, 2, 5, 4));
    ASSERT_EQ(part.width(), 5);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 5; ++x) EXPECT_EQ(*part.getAddr32(x, y), *whole.getAddr32(x + 3, y + 2));
    }
  }
}

TEST(ImageOperationsTest, FlatImagesStayFlatAndBadSizesGiveNothing) {
  SkBitmap flat;
  ASSERT_TRUE(flat.tryAllocN32Pixels(5, 3));
  flat.eraseColor(SkColorSetARGB(128, 255, 0, 0));
  // The weights sum to 1, so constant colour must survive in the middle and at the corner, where
  // the taps are clamped.
  SkBitmap up = ImageOperations::Resize(flat.pixmap(), ImageOperations::RESIZE_BEST, 17, 11);
  EXPECT_EQ(*up.getAddr32(8, 5), *flat.getAddr32(2, 1));
  EXPECT_EQ(*up.getAddr32(0, 0), *flat.getAddr32(0, 0));

  // Refused in turn: a zero width, a negative width, a subset reaching 2 pixels past the result, a
  // pixmap without pixels and an unknown method.
  EXPECT_TRUE(ImageOperations::Resize(flat.pixmap(), ImageOperations::RESIZE_BEST, 0, 4).drawsNothing());
  EXPECT_TRUE(ImageOperations::Resize(flat.pixmap(), ImageOperations::RESIZE_BEST, -3, 4).drawsNothing());
  EXPECT_TRUE(ImageOperations::Resize(flat.pixmap(), ImageOperations::RESIZE_BEST, 4, 4, SkIRect::MakeXYWH(2, 2, 4, 4)).drawsNothing());
  EXPECT_TRUE(ImageOperations::Resize(SkPixmap(), ImageOperations::RESIZE_BETTER, 4, 4).drawsNothing());
  EXPECT_TRUE(ImageOperations::Resize(flat.pixmap(), static_cast<ImageOperations::ResizeMethod>(7), 4, 4).drawsNothing());
  // A huge result with a small subset computes only the subset.
  SkBitmap corner = ImageOperations::Resize(flat.pixmap(), ImageOperations::RESIZE_BETTER, 1 << 30, 1 << 30, SkIRect::MakeWH(2, 2));
  EXPECT_EQ(corner.width(), 2);
}

}  // namespace
}  // namespace skia
