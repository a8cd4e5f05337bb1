/*
 * Checks CutTransparentEdges on small raster images whose drawn part is known, comparing both the
 * moved rect and the size of the image returned.
 */
#include "loom/service/display/renderer/filtered_pass_cache.h"

#include "gtest/gtest.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_image.h"

namespace loom {
namespace {

// A 10 x 10 image, transparent but for `drawn`.
sk_sp<SkImage> ImageDrawnIn(const SkIRect& drawn) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(10, 10));
  bitmap.eraseColor(SK_ColorTRANSPARENT);
  for (int y = drawn.top(); y < drawn.bottom(); ++y) {
    // Any nonzero pixel counts as drawn, so a faint one will do. An empty `drawn` skips the loops
    // and leaves the image transparent.
    for (int x = drawn.left(); x < drawn.right(); ++x) *bitmap.getAddr32(x, y) = 0x40000000;
  }
  bitmap.setImmutable();
  return SkImage::MakeFromBitmap(bitmap);
}

TEST(FilteredPassCacheTest, TransparentEdgesAreCutAndTheRectFollows) {
  struct Case {
    SkIRect drawn;
    SkIRect expected_rect;
  } cases[] = {
      {SkIRect::MakeLTRB(3, 4, 5, 7), SkIRect::MakeLTRB(23, 34, 25, 37)},
      {SkIRect::MakeLTRB(0, 0, 10, 10), SkIRect::MakeLTRB(20, 30, 30, 40)},
      // Nothing to cut to: kept as it is.
      {SkIRect::MakeEmpty(), SkIRect::MakeLTRB(20, 30, 30, 40)},
  };
  for (const Case& c : cases) {
    // Unequal offsets would reveal swapped axes: a left edge of 3 becomes 23, a top edge of 4
    // becomes 34.
    SkIRect rect = SkIRect::MakeXYWH(20, 30, 10, 10);
    const sk_sp<SkImage> cut = CutTransparentEdges(ImageDrawnIn(c.drawn), &rect);
    ASSERT_TRUE(cut);
    EXPECT_EQ(rect, c.expected_rect);
    // Catches a rect that moved without its image being cut.
    EXPECT_EQ(cut->width(), rect.width());
    EXPECT_EQ(cut->height(), rect.height());
  }
}

}  // namespace
}  // namespace loom
