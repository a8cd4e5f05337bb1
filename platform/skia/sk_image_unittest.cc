/*
 * Checks when an image made from a bitmap has its own pixels and when it shares them, by comparing
 * colors and addresses seen through peekPixels.
 */
#include "platform/skia/sk_image.h"

#include "gtest/gtest.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_pixmap.h"

namespace {

TEST(SkImageTest, ABitmapsImmutabilityDecidesWhetherItsImageCopies) {
  SkBitmap bitmap;
  ASSERT_TRUE(bitmap.tryAllocN32Pixels(4, 4));
  bitmap.eraseColor(SK_ColorRED);

  sk_sp<SkImage> copied = bitmap.asImage();
  bitmap.eraseColor(SK_ColorGREEN);
  SkPixmap pixels;
  ASSERT_TRUE(copied->peekPixels(&pixels));
  EXPECT_EQ(pixels.getColor(0, 0), SK_ColorRED);

  bitmap.setImmutable();
  sk_sp<SkImage> shared = bitmap.asImage();
  ASSERT_TRUE(shared->peekPixels(&pixels));
  EXPECT_EQ(pixels.addr(), bitmap.getPixels());
  sk_sp<SkImage> part = shared->makeSubset(SkIRect::MakeXYWH(1, 1, 2, 2));
  ASSERT_TRUE(part);
  ASSERT_TRUE(part->peekPixels(&pixels));
  // The subset is a view into the same memory, starting at its top-left pixel.
  EXPECT_EQ(pixels.addr(), bitmap.getAddr(1, 1));
  // Columns and rows 3 to 5 reach past the 4x4 image.
  EXPECT_FALSE(shared->makeSubset(SkIRect::MakeXYWH(3, 3, 2, 2)));
}

}  // namespace
