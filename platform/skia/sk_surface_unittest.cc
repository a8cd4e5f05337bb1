/*
 * Checks raster surfaces: a snapshot keeps its pixels when the surface is drawn on again, one
 * surface can be drawn into another, and unsupported formats are refused.
 */
#include "platform/skia/sk_surface.h"

#include "gtest/gtest.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"

namespace {

TEST(SkSurfaceTest, SnapshotsKeepTheirPixels) {
  sk_sp<SkSurface> surface =
      SkSurface::MakeRaster(SkImageInfo::Make(4, 4, kBGRA_8888_SkColorType, kOpaque_SkAlphaType));
  ASSERT_TRUE(surface);
  surface->getCanvas()->clear(SK_ColorRED);
  sk_sp<SkImage> snapshot = surface->makeImageSnapshot();
  surface->getCanvas()->clear(SK_ColorBLUE);
  SkPixmap pixels;
  ASSERT_TRUE(snapshot->peekPixels(&pixels));
  EXPECT_EQ(pixels.getColor(1, 1), SK_ColorRED);
  EXPECT_TRUE(snapshot->isOpaque());

  sk_sp<SkSurface> other = SkSurface::MakeRasterN32Premul(8, 8);
  // The 4x4 surface lands at (2, 2), so (3, 3) is covered and (1, 1) stays transparent.
  surface->draw(other->getCanvas(), 2, 2);
  ASSERT_TRUE(other->peekPixels(&pixels));
  EXPECT_EQ(pixels.getColor(3, 3), SK_ColorBLUE);
  EXPECT_EQ(pixels.getColor(1, 1), SK_ColorTRANSPARENT);
  EXPECT_FALSE(
      SkSurface::MakeRaster(SkImageInfo::Make(4, 4, kRGBA_F16_SkColorType, kPremul_SkAlphaType)));
  // The requested 8x8 area is cut to the 4x4 surface, leaving 2x2.
  EXPECT_EQ(surface->makeImageSnapshot(SkIRect::MakeXYWH(2, 2, 8, 8))->dimensions(),
            (SkISize{2, 2}));
}

}  // namespace
