/*
 * Draws small scenes through SkCanvas and compares the resulting pixels with values worked out by
 * hand or by a reference computed in the test. The fixture owns a 16 x 16 bitmap, a canvas made in
 * the test draws straight into it, and the pixels are read back from the bitmap and not through
 * the canvas. Pixels are premultiplied 32-bit values with alpha in the top byte, so coverage of an
 * opaque black draw can be read from alpha alone. Tests that draw several scenes erase the bitmap
 * between them or use separate rows. The last test uses a much larger target of its own, to have
 * the drawing split into bands.
 */
#include "platform/skia/sk_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_image.h"

namespace {

uint32_t Alpha(uint32_t pm) { return pm >> 24; }

// Tests draw without clearing first and expect 0 where nothing was drawn, so they rely on newly
// allocated pixels being transparent.
class SkCanvasTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bitmap_.tryAllocN32Pixels(16, 16)); }

  // Reads memory directly without a flush, which is right only while the canvas does not defer its
  // draws; no test here turns that on.
  uint32_t At(int x, int y) const { return *bitmap_.getAddr32(x, y); }
  // Area of [lo, hi) inside pixel i.
  static double Overlap(double lo, double hi, int i) {
    // The outer max gives 0 for a pixel clear of the interval. For [2.25, 9.75), pixel 2 gives 3 -
    // 2.25 = 0.75 and pixel 12 gives 0.
    return std::max(0.0, std::min(hi, i + 1.0) - std::max(lo, double(i)));
  }

  SkBitmap bitmap_;
};

TEST_F(SkCanvasTest, AntiAliasedRectHasExactAreaCoverage) {
  SkCanvas canvas(bitmap_);
  SkPaint paint;
  paint.setAntiAlias(true);
  const SkRect rect = SkRect::MakeLTRB(2.25f, 3.5f, 9.75f, 7.1f);
  canvas.drawRect(rect, paint);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The sides are parallel to the axes, so the area is the product of the two overlaps. Pixel
      // (2, 3) has 0.75 * 0.5 = 0.375, an alpha of about 96.
      double area = Overlap(rect.fLeft, rect.fRight, x) * Overlap(rect.fTop, rect.fBottom, y);
      EXPECT_NEAR(Alpha(At(x, y)), area * 255, 1) << x << "," << y;
    }
  }
}

TEST_F(SkCanvasTest, AntiAliasedPathMatchesAnalyticCoverage) {
  // A right triangle whose hypotenuse cuts pixels diagonally: coverage is exact area.
  SkCanvas canvas(bitmap_);
  SkPaint paint;
  paint.setAntiAlias(true);
  SkPath path;
  path.moveTo(2, 2).lineTo(12, 2).lineTo(2, 12).close();
  canvas.drawPath(path, paint);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Supersampled reference of the region x >= 2, y >= 2, x + y <= 14.
      int inside = 0;
      // Takes 64 x 64 samples, 4096 in all, at the centres of a fine grid inside the pixel.
      for (int j = 0; j < 64; ++j) {
        for (int i = 0; i < 64; ++i) {
          double px = x + (i + 0.5) / 64;
          double py = y + (j + 0.5) / 64;
          inside += px >= 2 && py >= 2 && px + py <= 14;
        }
      }
      // The tolerance is 2 because the reference is itself off along the hypotenuse: samples lying
      // exactly on it count as inside. A pixel with x + y = 13 gets 2080 of 4096, or 129.5, where
      // its exact half is 127.5.
      EXPECT_NEAR(Alpha(At(x, y)), inside * 255.0 / 4096, 2) << x << "," << y;
    }
  }
}

TEST_F(SkCanvasTest, AliasedDrawsCoverPixelCentres) {
  SkCanvas canvas(bitmap_);
  SkPaint paint;
  // Only centres count. Columns 1 to 3 have theirs (1.5, 2.5, 3.5) between 1.4 and 3.6, but of the
  // rows only row 2 does: 1.5 lies above 1.6 and 3.5 below 3.4.
  canvas.drawRect(SkRect::MakeLTRB(1.4f, 1.6f, 3.6f, 3.4f), paint);
  EXPECT_EQ(Alpha(At(0, 2)), 0u);
  EXPECT_EQ(Alpha(At(1, 2)), 255u);
  EXPECT_EQ(Alpha(At(3, 2)), 255u);
  EXPECT_EQ(Alpha(At(4, 2)), 0u);
  EXPECT_EQ(Alpha(At(2, 1)), 0u);
  EXPECT_EQ(Alpha(At(2, 3)), 0u);
  SkPath diamond;
  diamond.moveTo(8, 4).lineTo(12, 8).lineTo(8, 12).lineTo(4, 8).close();
  canvas.drawPath(diamond, paint);
  // Row 5 spans x in [6.5, 9.5]: a centre on the left boundary is in, on the right one out.
  EXPECT_EQ(Alpha(At(6, 5)), 255u);
  EXPECT_EQ(Alpha(At(8, 5)), 255u);
  EXPECT_EQ(Alpha(At(9, 5)), 0u);
  EXPECT_EQ(Alpha(At(5, 5)), 0u);
}

TEST_F(SkCanvasTest, ClipsMaskDrawsAndRestore) {
  SkCanvas canvas(bitmap_);
  SkPaint paint;
  canvas.save();
  // The edge at 8.5 halves column 8. The second clip is subtracted from this one and takes out
  // pixels 2 and 3 on both axes.
  canvas.clipRect(SkRect::MakeLTRB(0, 0, 8.5f, 16), SkClipOp::kIntersect, true);
  canvas.clipRect(SkRect::MakeLTRB(2, 2, 4, 4), SkClipOp::kDifference, false);
  canvas.drawPaint(paint);
  EXPECT_EQ(Alpha(At(0, 0)), 255u);
  EXPECT_EQ(Alpha(At(3, 3)), 0u);    // cut out by the difference
  EXPECT_NEAR(Alpha(At(8, 0)), 128u, 1);  // half-covered by the anti-aliased edge
  EXPECT_EQ(Alpha(At(9, 0)), 0u);
  canvas.restore();
  EXPECT_EQ(canvas.getDeviceClipBounds(), SkIRect::MakeWH(16, 16));

  // Restoring brings back the clip, not the pixels, so the last scene has to be wiped by hand.
  bitmap_.eraseColor(0);
  canvas.save();
  canvas.clipRRect(SkRRect::MakeOval(SkRect::MakeWH(16, 16)), true);
  canvas.drawPaint(paint);
  canvas.restore();
  EXPECT_EQ(Alpha(At(8, 8)), 255u);
  EXPECT_EQ(Alpha(At(0, 0)), 0u);
  // The circle of radius 8 about (8, 8) cuts this pixel: its near corner (2, 5) is 6.7 from the
  // centre and its far corner (1, 4) is 8.06.
  uint32_t edge = Alpha(At(1, 4));
  EXPECT_GT(edge, 0u);
  EXPECT_LT(edge, 255u);

  bitmap_.eraseColor(0);
  SkPath tri;
  tri.moveTo(0, 0).lineTo(16, 0).lineTo(0, 16).close();
  canvas.clipPath(tri, SkClipOp::kDifference, false);
  canvas.drawPaint(paint);
  EXPECT_EQ(Alpha(At(1, 1)), 0u);
  // Beyond the triangle's long side, x + y = 16, so the difference keeps it.
  EXPECT_EQ(Alpha(At(14, 14)), 255u);
}

TEST_F(SkCanvasTest, ClippedAntiAliasedDrawsMatchUnclippedOnesInsideTheClip) {
  // Shapes reaching past the clip on every side: their coverage is worked out within the clip
  // only, and must be what it is without one. A rotated rectangle and a path, both anti-aliased.
  SkPath path;
  path.moveTo(-3.3f, 1.7f).lineTo(18.2f, -2.1f).lineTo(13.6f, 17.9f).lineTo(0.4f, 12.2f).close();
  for (bool use_path : {false, true}) {
    SkBitmap unclipped;
    ASSERT_TRUE(unclipped.tryAllocN32Pixels(16, 16));
    // Both bitmaps are cleared on each pass, or the rectangle of the first would show under the
    // path of the second.
    unclipped.eraseColor(0);
    bitmap_.eraseColor(0);
    SkPaint paint;
    paint.setAntiAlias(true);
    for (SkBitmap* target : {&unclipped, &bitmap_}) {
      SkCanvas canvas(*target);
      // The clip lies on whole pixels, so it adds no partial coverage and the pixels inside can be
      // compared exactly.
      if (target == &bitmap_) canvas.clipRect(SkRect::MakeLTRB(5, 4, 11, 12));
      if (use_path) {
        canvas.drawPath(path, paint);
      } else {
        // About 17 degrees about (8, 8).
        canvas.concat(SkMatrix::MakeAll(0.956f, -0.292f, 2.69f, 0.292f, 0.956f, -1.99f, 0, 0, 1));
        canvas.drawRect(SkRect::MakeLTRB(-2.5f, 1.25f, 18.75f, 14.5f), paint);
      }
    }
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const bool inside = x >= 5 && x < 11 && y >= 4 && y < 12;
        // Equality, not nearness: limiting the work to the clip may not change even the rounding,
        // and outside the clip nothing may be written.
        EXPECT_EQ(At(x, y), inside ? *unclipped.getAddr32(x, y) : 0u)
            << x << "," << y << (use_path ? " path" : " rect");
      }
    }
  }
}

TEST_F(SkCanvasTest, SaveRestoreCountsAndMatrices) {
  SkCanvas canvas(bitmap_);
  EXPECT_EQ(canvas.getSaveCount(), 1);
  // Returns the count before the save, which is the number to give restoreToCount to undo it.
  EXPECT_EQ(canvas.save(), 1);
  canvas.translate(4, 5);
  canvas.scale(2, 2);
  EXPECT_EQ(canvas.save(), 2);
  canvas.concat(SkMatrix::Translate(1, 0));
  // The latest call applies to the point first: (0, 0) moves to (1, 0), doubles to (2, 0), then
  // moves by (4, 5) to (6, 5).
  EXPECT_EQ(canvas.getTotalMatrix().mapXY(0, 0), (SkPoint{6, 5}));
  // Pops the second save only, so the translate and scale made after the first stay in force.
  canvas.restoreToCount(2);
  EXPECT_EQ(canvas.getTotalMatrix(), SkMatrix::Translate(4, 5).preScale(2, 2));
  // A count under 1 is taken as 1: the base state is not popped.
  canvas.restoreToCount(0);
  EXPECT_EQ(canvas.getSaveCount(), 1);
  EXPECT_TRUE(canvas.getTotalMatrix().isIdentity());
  canvas.restore();  // nothing to restore
  EXPECT_EQ(canvas.getSaveCount(), 1);
}

// The canvas keeps popped states and fills them again on later saves, so a field left over from
// the earlier use would leak into the new one.
TEST_F(SkCanvasTest, ASaveAfterRestoresStartsFromTheStateUnderIt) {
  SkCanvas canvas(bitmap_);
  SkPaint red;
  red.setColor(SK_ColorRED);
  // States with a matrix, a clip and a layer, all popped again.
  canvas.save();
  canvas.translate(3, 0);
  canvas.clipRect(SkRect::MakeWH(4, 4));
  canvas.saveLayerAlpha(nullptr, 128);
  canvas.drawPaint(red);
  // Pops the layer as well, which composites its red into the bitmap; hence the erase that
  // follows.
  canvas.restoreToCount(1);
  bitmap_.eraseColor(0);
  // Saved as deep again: nothing of them is left.
  canvas.save();
  // Two saves, to take up both of the states popped above.
  canvas.save();
  EXPECT_TRUE(canvas.getTotalMatrix().isIdentity());
  EXPECT_EQ(canvas.getDeviceClipBounds(), SkIRect::MakeWH(16, 16));
  canvas.drawPaint(red);
  canvas.restoreToCount(1);
  EXPECT_EQ(At(0, 0), 0xFFFF0000u);
  // A leftover 4 x 4 clip would leave this corner empty.
  EXPECT_EQ(At(15, 15), 0xFFFF0000u);
}

TEST_F(SkCanvasTest, LayersCompositeWithAlphaAndBlendMode) {
  SkCanvas canvas(bitmap_);
  canvas.clear(SK_ColorWHITE);
  SkPaint red;
  red.setColor(SK_ColorRED);
  canvas.saveLayerAlpha(nullptr, 128);
  canvas.drawRect(SkRect::MakeWH(8, 8), red);
  canvas.drawRect(SkRect::MakeWH(8, 8), red);  // inside the layer: opaque, not doubled
  canvas.restore();
  // Half-transparent red over white: green and blue keep 255 - 128 = 127 (7F), while red gets 128
  // + 127 = 255.
  EXPECT_EQ(At(0, 0), 0xFFFF7F7Fu);
  EXPECT_EQ(At(10, 10), 0xFFFFFFFFu);

  SkPaint multiply;
  multiply.setBlendMode(SkBlendMode::kMultiply);
  SkRect bounds = SkRect::MakeWH(4, 4);
  canvas.saveLayer(&bounds, &multiply);
  canvas.drawPaint(red);  // limited to the layer bounds
  canvas.restore();
  // The paint would fill the whole clip, but pixels outside the 4 x 4 layer keep their white.
  EXPECT_EQ(At(12, 0), 0xFFFFFFFFu);
  EXPECT_EQ(At(2, 2), 0xFFFF0000u);  // multiply of red over pinkish keeps only red
}

TEST_F(SkCanvasTest, ImageRectSamplingAndConstraints) {
  // 4x1: two red texels then two blue.
  SkBitmap src;
  ASSERT_TRUE(src.tryAllocN32Pixels(4, 1));
  *src.getAddr32(0, 0) = *src.getAddr32(1, 0) = 0xFFFF0000;
  *src.getAddr32(2, 0) = *src.getAddr32(3, 0) = 0xFF0000FF;
  src.setImmutable();
  sk_sp<SkImage> image = src.asImage();
  SkCanvas canvas(bitmap_);
  const SkRect left_half = SkRect::MakeWH(2, 1);
  const SkSamplingOptions linear(SkFilterMode::kLinear);
  // Two texels are stretched over eight pixels, 0.25 texel a pixel, so the last pixels sample
  // close enough to the third texel for linear filtering to want it. The constraint decides
  // whether it may.
  canvas.drawImageRect(image, left_half, SkRect::MakeXYWH(0, 0, 8, 1), linear, nullptr,
                       SkCanvas::kStrict_SrcRectConstraint);
  canvas.drawImageRect(image, left_half, SkRect::MakeXYWH(0, 1, 8, 1), linear, nullptr,
                       SkCanvas::kFast_SrcRectConstraint);
  canvas.drawImageRect(image, left_half, SkRect::MakeXYWH(0, 2, 8, 1),
                       SkSamplingOptions(SkFilterMode::kNearest), nullptr,
                       SkCanvas::kFast_SrcRectConstraint);
  EXPECT_EQ(At(7, 0), 0xFFFF0000u);  // strict: never reads the blue texels
  // Fast: the last pixel's centre (u = 1.875) blends 0.375 of the first blue texel.
  EXPECT_EQ(At(7, 1), 0xFF9F0060u);
  // At u = 1.875 the nearest texel is number 1, still red.
  EXPECT_EQ(At(7, 2), 0xFFFF0000u);  // nearest stays inside by itself
  // Linear between texel centres: halfway from red to blue.
  canvas.drawImageRect(image, SkRect::MakeWH(4, 1), SkRect::MakeXYWH(0, 3, 4, 1), linear, nullptr,
                       SkCanvas::kFast_SrcRectConstraint);
  // At one texel a pixel the samples fall on texel centres (u = 1.5 here, 2.5 next), so linear
  // filtering returns the texels unblended.
  EXPECT_EQ(At(1, 3), 0xFFFF0000u);
  EXPECT_EQ(At(2, 3), 0xFF0000FFu);
}

TEST_F(SkCanvasTest, LinearSamplingUnderRotationInterpolatesExactly) {
  // Red rises by 20 per texel; sampled halfway between centres it rises by 10 per pixel.
  SkBitmap src;
  ASSERT_TRUE(src.tryAllocN32Pixels(8, 1));
  for (int x = 0; x < 8; ++x) *src.getAddr32(x, 0) = 0xFF000000u | uint32_t(20 * x + 10) << 16;
  SkCanvas canvas(bitmap_);
  canvas.translate(1, 0);
  canvas.concat(SkMatrix::MakeAll(0, -1, 0, 1, 0, 0, 0, 0, 1));  // local (x, y) -> (-y, x)
  // The rotation turns the strip's length down the bitmap, and the translate by 1 brings it from
  // column -1 into column 0.
  canvas.drawImageRect(src.asImage(), SkRect::MakeWH(8, 1), SkRect::MakeWH(16, 1),
                       SkSamplingOptions(SkFilterMode::kLinear), nullptr,
                       SkCanvas::kStrict_SrcRectConstraint);
  EXPECT_EQ(At(0, 0), 0xFF0A0000u);  // clamped at the first texel
  // Row y samples u = (y + 0.5) / 2, and the ramp is worth 20 * u there, which is 10 * y + 5. The
  // end rows are left out because they clamp: row 0 would give 5, but the first texel holds 10.
  for (int y = 1; y < 15; ++y) EXPECT_NEAR(int((At(0, y) >> 16) & 0xFF), 10 * y + 5, 1) << y;
  EXPECT_EQ(At(0, 15), 0xFF960000u);  // clamped at the last
  EXPECT_EQ(Alpha(At(1, 5)), 0u);

  // The same image scaled by 1.5 along x without rotation.
  canvas.resetMatrix();
  canvas.drawImageRect(src.asImage(), SkRect::MakeWH(8, 1), SkRect::MakeXYWH(2, 0, 12, 1),
                       SkSamplingOptions(SkFilterMode::kLinear), nullptr,
                       SkCanvas::kFast_SrcRectConstraint);
  for (int x = 0; x < 12; ++x) {
    double u = (x + 0.5) * 8 / 12;
    // Texel centres sit at half units, hence u - 0.5. The clamp matters at the ends: pixel 0 has u
    // = 0.33, which would give 6.7, and pixel 11 has u = 7.67, which would give 153.3.
    double expected = std::clamp(20 * (u - 0.5) + 10, 10.0, 150.0);
    EXPECT_NEAR(int((At(x + 2, 0) >> 16) & 0xFF), expected, 1) << x;
  }
}

TEST_F(SkCanvasTest, ImageShaderTilesThroughLocalMatrix) {
  SkBitmap src;
  ASSERT_TRUE(src.tryAllocN32Pixels(2, 1));
  *src.getAddr32(0, 0) = 0xFFFF0000;
  *src.getAddr32(1, 0) = 0xFF00FF00;
  sk_sp<SkImage> image = src.asImage();
  // Each texel becomes two pixels wide, so the repeat has a period of four. Pixel 2 samples u =
  // 2.5 / 2 = 1.25, the green texel.
  SkMatrix local = SkMatrix::Scale(2, 1);
  SkPaint paint;
  paint.setShader(image->makeShader(SkTileMode::kRepeat, SkTileMode::kClamp, SkSamplingOptions(), &local));
  SkCanvas canvas(bitmap_);
  canvas.drawRect(SkRect::MakeWH(16, 1), paint);
  EXPECT_EQ(At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(At(2, 0), 0xFF00FF00u);
  EXPECT_EQ(At(4, 0), 0xFFFF0000u);
  EXPECT_EQ(At(15, 0), 0xFF00FF00u);
  // No local matrix this time: one texel a pixel, with every second copy reversed.
  paint.setShader(image->makeShader(SkTileMode::kMirror, SkTileMode::kClamp, SkSamplingOptions()));
  canvas.drawRect(SkRect::MakeXYWH(0, 2, 16, 1), paint);
  const uint32_t mirrored[4] = {0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFFFF0000};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(x, 2), mirrored[x % 4]) << x;
  // Mitchell cubic weights sum to one: a flat image stays flat.
  SkBitmap flat;
  ASSERT_TRUE(flat.tryAllocN32Pixels(4, 4));
  flat.eraseColor(0xFF336699);
  // Four texels over seven pixels put most samples between texel centres, where weights that did
  // not sum to one would change the colour.
  canvas.drawImageRect(flat.asImage(), SkRect::MakeWH(4, 4), SkRect::MakeXYWH(0, 4, 7, 7),
                       SkSamplingOptions(SkCubicResampler::Mitchell()), nullptr,
                       SkCanvas::kFast_SrcRectConstraint);
  for (int y = 4; y < 11; ++y) {
    for (int x = 0; x < 7; ++x) EXPECT_EQ(At(x, y), 0xFF336699u) << x << "," << y;
  }
  paint.setShader(image->makeShader(SkTileMode::kDecal, SkTileMode::kDecal, SkSamplingOptions()));
  canvas.drawRect(SkRect::MakeXYWH(0, 1, 16, 1), paint);
  EXPECT_EQ(Alpha(At(1, 1)), 0u);  // row 1 lies below the one-row image
}

TEST_F(SkCanvasTest, EdgeAAQuadAntiAliasesOnlyFlaggedEdges) {
  SkCanvas canvas(bitmap_);
  // Just the left edge is anti-aliased; the other three also lie at half pixels and go to whole
  // ones.
  canvas.experimental_DrawEdgeAAQuad(SkRect::MakeLTRB(2.5f, 2.5f, 6.5f, 6.5f), nullptr,
                                     SkCanvas::kLeft_QuadAAFlag, SkColors::kBlack, SkBlendMode::kSrcOver);
  EXPECT_NEAR(Alpha(At(2, 4)), 128u, 1);  // left edge: half a pixel covered
  EXPECT_EQ(Alpha(At(3, 4)), 255u);
  EXPECT_EQ(Alpha(At(6, 4)), 255u);  // right edge snapped to the centre rule
  EXPECT_EQ(Alpha(At(7, 4)), 0u);
  EXPECT_EQ(Alpha(At(4, 2)), 0u);  // top edge at 2.5 snaps to 3
  EXPECT_EQ(Alpha(At(4, 3)), 255u);
  // A clip quad inside the rectangle limits the draw.
  bitmap_.eraseColor(0);
  const SkPoint clip[4] = {{8, 8}, {12, 8}, {12, 10}, {8, 10}};
  // The clip has whole coordinates, so its anti-aliased edges still cover a pixel fully or not at
  // all.
  canvas.experimental_DrawEdgeAAQuad(SkRect::MakeLTRB(0, 0, 16, 16), clip, SkCanvas::kAll_QuadAAFlags,
                                     SkColors::kBlack, SkBlendMode::kSrcOver);
  EXPECT_EQ(Alpha(At(9, 9)), 255u);
  EXPECT_EQ(Alpha(At(9, 11)), 0u);
  EXPECT_EQ(Alpha(At(6, 9)), 0u);
}

TEST_F(SkCanvasTest, EdgeAAImageSetUsesPreViewMatricesAlphaAndClips) {
  SkBitmap src;
  ASSERT_TRUE(src.tryAllocN32Pixels(2, 2));
  src.eraseColor(SK_ColorBLUE);
  sk_sp<SkImage> image = src.asImage();
  const SkMatrix pre_view[1] = {SkMatrix::Translate(8, 0)};
  const SkPoint clips[4] = {{0, 8}, {1, 8}, {1, 9}, {0, 9}};
  // The last four fields of an entry are matrix index, alpha, edge flags and whether it has a
  // clip. The three cases are a matrix, half alpha and a clip quad.
  SkCanvas::ImageSetEntry entries[3] = {
      {image, SkRect::MakeWH(2, 2), SkRect::MakeWH(2, 2), 0, 1.0f, SkCanvas::kNone_QuadAAFlags, false},
      {image, SkRect::MakeWH(2, 2), SkRect::MakeXYWH(0, 4, 2, 2), -1, 0.5f, SkCanvas::kNone_QuadAAFlags,
       false},
      {image, SkRect::MakeWH(2, 2), SkRect::MakeXYWH(0, 8, 2, 2), -1, 1.0f, SkCanvas::kNone_QuadAAFlags,
       true},
  };
  SkCanvas canvas(bitmap_);
  // Only the third entry has a clip, so it takes the first four points: the array holds points for
  // clipped entries alone.
  canvas.experimental_DrawEdgeAAImageSet(entries, 3, clips, pre_view, SkSamplingOptions(), nullptr,
                                         SkCanvas::kFast_SrcRectConstraint);
  EXPECT_EQ(At(8, 0), 0xFF0000FFu);
  EXPECT_EQ(Alpha(At(0, 0)), 0u);
  // Half alpha scales the premultiplied blue too, so both bytes are 80.
  EXPECT_EQ(At(0, 4), 0x80000080u);
  EXPECT_EQ(At(0, 8), 0xFF0000FFu);
  // The image is two pixels wide here, but its clip ends at x = 1.
  EXPECT_EQ(Alpha(At(1, 8)), 0u);
}

TEST_F(SkCanvasTest, StrokesPointsAndReadback) {
  SkCanvas canvas(bitmap_);
  SkPaint paint;
  paint.setStyle(SkPaint::kStroke_Style);
  paint.setStrokeWidth(2);
  // The stroke is centred on the outline: at x = 4 it covers 3 to 5, and the middle stays empty.
  canvas.drawRect(SkRect::MakeLTRB(4, 4, 12, 12), paint);
  EXPECT_EQ(Alpha(At(4, 8)), 255u);
  EXPECT_EQ(Alpha(At(8, 8)), 0u);
  // A width of 1 about y = 1.5 fills row 1 exactly and leaves row 2 alone.
  const SkPoint line[3] = {{0, 1.5f}, {16, 1.5f}, {16, 2}};
  paint.setStrokeWidth(1);
  canvas.drawPoints(SkCanvas::kPolygon_PointMode, 3, line, paint);
  EXPECT_EQ(Alpha(At(8, 1)), 255u);
  EXPECT_EQ(Alpha(At(8, 2)), 0u);

  uint32_t out[4];
  // A row of two pixels takes 8 bytes. Reading starts at (3, 3), so `out[3]`, second in the second
  // row, is (4, 4).
  ASSERT_TRUE(canvas.readPixels(SkImageInfo::MakeN32Premul(2, 2), out, 8, 3, 3));
  EXPECT_EQ(out[0], At(3, 3));
  EXPECT_EQ(out[3], At(4, 4));
  SkPixmap pixmap;
  ASSERT_TRUE(canvas.peekPixels(&pixmap));
  // The same address: peeking lends the bitmap's own pixels and copies nothing.
  EXPECT_EQ(pixmap.addr(), bitmap_.getPixels());
  // Starts just past the last pixel, so there is nothing to read and the call fails.
  EXPECT_FALSE(canvas.readPixels(SkImageInfo::MakeN32Premul(2, 2), out, 8, 16, 16));
}

}  // namespace

namespace {

TEST(SkCanvasLargeTest, BandsDrawnInParallelMatchOneBand) {
  // Large enough to be split into bands; each band must see the same clip and image rows.
  constexpr int kSize = 1100;
  SkBitmap target;
  ASSERT_TRUE(target.tryAllocN32Pixels(kSize, kSize));
  SkBitmap src;
  ASSERT_TRUE(src.tryAllocN32Pixels(kSize, kSize));
  for (int y = 0; y < kSize; ++y) {
    // Green changes from row to row, so a band that read its neighbour's image rows would show. It
    // stays at 127 or less, within the alpha of 128 as premultiplied pixels need.
    for (int x = 0; x < kSize; ++x) *src.getAddr32(x, y) = 0x80000000u | uint32_t(y % 128) << 8;
  }
  sk_sp<SkImage> image = src.asImage();
  SkCanvas canvas(target);
  // Cleared before the clip is set, so that the corners cut off by it are white.
  canvas.clear(SK_ColorWHITE);
  canvas.clipRRect(SkRRect::MakeRectXY(SkRect::MakeWH(kSize, kSize), 100, 100), true);
  canvas.drawImage(image, 0, 0);
  for (int y : {0, 1, 150, 349, 350, 351, 699, 1099}) {
    uint32_t g = uint32_t(y % 128);
    // White under alpha 128 leaves 7F in each channel, and the image adds its green without a
    // carry, at most 7F + 7F = FE. Row 150 has g = 22 (16 in hex), giving FF7F957F.
    uint32_t expected = 0xFF000000u | (0x7F7F7Fu + (g << 8));
    EXPECT_EQ(*target.getAddr32(350, y), expected) << y;
  }
  EXPECT_EQ(*target.getAddr32(0, 0), 0xFFFFFFFFu);  // outside the rounded corner
}

}  // namespace
