/*
 * Feeds extreme sizes, rectangles, matrices and offsets to the bitmap, surface, canvas and image
 * calls and checks that they are refused or cut down to the real pixels. The first test walks a
 * table of shapes, the second crosses matrices, drawing operations and rectangles, and the third
 * asks for areas outside a small bitmap. Many of the inputs are chosen so that plain int or float
 * arithmetic on them would overflow.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_surface.h"

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SkBadInputTest, SizesAndRowBytesAreRefused) {
  struct Case {
    const char* name;
    int width;
    int height;
    SkColorType type;
    size_t row_bytes;
    // `valid_shape` concerns the info and row bytes alone, while `allocates` also needs the size
    // to be within the allocation limit. At 70000 by 70000 with 4-byte pixels the shape is valid,
    // but its 19.6 billion bytes exceed the 4 GiB limit. The zero size counts as allocating
    // because the call succeeds without making any pixels. Row bytes of 0 ask for the minimum, and
    // SIZE_MAX - 3 is a multiple of 4, so it takes the upper limit on row bytes to refuse it.
    bool valid_shape;
    bool allocates;
  } cases[] = {
      {"negative width", -1, 10, kN32_SkColorType, 40, false, false},
      {"negative height", 10, -1, kN32_SkColorType, 40, false, false},
      {"zero size", 0, 0, kN32_SkColorType, 0, true, true},
      {"max dimensions", kIntMax, kIntMax, kN32_SkColorType, 0, false, false},
      {"wide row overflows 31 bits", kIntMax / 2, 1, kN32_SkColorType, 0, false, false},
      {"too large to hold", 70000, 70000, kN32_SkColorType, 0, true, false},
      {"row bytes too small", 10, 10, kN32_SkColorType, 39, false, false},
      {"row bytes not whole pixels", 10, 10, kN32_SkColorType, 42, false, false},
      {"huge row bytes", 10, 10, kN32_SkColorType, SIZE_MAX - 3, false, false},
      {"bad colour type", 10, 10, static_cast<SkColorType>(99), 40, false, false},
      {"fine", 10, 10, kN32_SkColorType, 64, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkBitmap bitmap;
    SkImageInfo info = SkImageInfo::Make(c.width, c.height, c.type, kPremul_SkAlphaType);
    EXPECT_EQ(bitmap.tryAllocPixels(info, c.row_bytes), c.allocates);
    if (!c.allocates) {
      EXPECT_TRUE(bitmap.drawsNothing());
    }
    if (!c.valid_shape) {
      // Just the refused shapes are installed, since `pixel` is far too small to back a real one.
      // The count of 1 shows that a refusal still hands the memory back, once and at once.
      int releases = 0;
      uint32_t pixel = 0;
      SkBitmap installed;
      EXPECT_FALSE(installed.installPixels(
          info, &pixel, c.row_bytes, [](void*, void* n) { ++*static_cast<int*>(n); }, &releases));
      EXPECT_EQ(releases, 1);
    }
    // A zero-sized bitmap succeeds, but a surface of that size is expected to be null.
    bool surface_ok = c.allocates && c.width > 0 && c.type == kN32_SkColorType;
    EXPECT_EQ(bool(SkSurface::MakeRaster(info, c.row_bytes, nullptr)), surface_ok);
  }
}

// Runs 5 matrices by 10 operations by 7 rectangles, 350 draws in all. A case passes when the draw
// returns and leaves the save stack as it was; the resulting pixels are not compared.
TEST(SkBadInputTest, HostileGeometryDrawsNothingOrStaysInside) {
  sk_sp<SkImage> image;
  {
    SkBitmap src;
    ASSERT_TRUE(src.tryAllocN32Pixels(4, 4));
    src.eraseColor(SK_ColorRED);
    image = src.asImage();
  }
  // These cover NaN and infinite edges, a reversed rectangle, and finite values that int
  // conversion must survive. The last one straddles the int32 minimum of about -2.147e9: its left
  // edge is below it and its right edge above.
  const SkRect bad_rects[] = {
      SkRect::MakeLTRB(kNaN, 0, 4, 4),      SkRect::MakeLTRB(0, 0, kInf, 4),
      SkRect::MakeLTRB(-kInf, -kInf, kInf, kInf), SkRect::MakeLTRB(-1e30f, -1e30f, 1e30f, 1e30f),
      SkRect::MakeLTRB(8, 8, 2, 2),          SkRect::MakeLTRB(1e9f, 1e9f, 2e9f, 2e9f),
      SkRect::MakeLTRB(-3e9f, 0, -2e9f, 4),
  };
  // Identity leaves the rectangles to do the harm alone. Scaling 1e30 by 1e30 exceeds the float
  // range and gives infinity. The last matrix has perspective with w = 0.1x - 1, which is zero at
  // x = 10 and negative to the left of it.
  const SkMatrix bad_matrices[] = {SkMatrix::I(), SkMatrix::Scale(0, 0), SkMatrix::Scale(kNaN, 1),
                                   SkMatrix::Scale(1e30f, 1e30f),
                                   SkMatrix::MakeAll(1, 0, 0, 0, 1, 0, 0.1f, 0, -1)};
  struct Op {
    const char* name;
    std::function<void(SkCanvas&, const SkRect&)> draw;
  };
  const Op ops[] = {
      {"drawRect aa", [](SkCanvas& c, const SkRect& r) {
         SkPaint p;
         p.setAntiAlias(true);
         c.drawRect(r, p);
       }},
      {"drawRect stroke", [](SkCanvas& c, const SkRect& r) {
         SkPaint p;
         p.setStyle(SkPaint::kStroke_Style);
         p.setStrokeWidth(3);
         c.drawRect(r, p);
       }},
      {"drawRRect", [](SkCanvas& c, const SkRect& r) { c.drawRRect(SkRRect::MakeRectXY(r, 2, 2), SkPaint()); }},
      {"clipRect aa then paint", [](SkCanvas& c, const SkRect& r) {
         c.clipRect(r, true);
         c.drawPaint(SkPaint());
       }},
      {"clipPath difference", [](SkCanvas& c, const SkRect& r) {
         SkPath path;
         path.addOval(r);
         c.clipPath(path, SkClipOp::kDifference, true);
         c.drawPaint(SkPaint());
       }},
      {"image rect strict", [&image](SkCanvas& c, const SkRect& r) {
         // The rectangle is tried as the source first, then as the destination.
         c.drawImageRect(image, r, SkRect::MakeWH(8, 8), SkSamplingOptions(SkFilterMode::kLinear),
                         nullptr, SkCanvas::kStrict_SrcRectConstraint);
         c.drawImageRect(image, SkRect::MakeWH(4, 4), r, SkSamplingOptions(SkCubicResampler::Mitchell()),
                         nullptr, SkCanvas::kStrict_SrcRectConstraint);
       }},
      {"edge aa quad with clip", [](SkCanvas& c, const SkRect& r) {
         // The clip quad repeats the rectangle's own corners, so both carry the same bad values;
         // the second call goes without a clip and antialiases one edge.
         const SkPoint clip[4] = {{r.fLeft, r.fTop}, {r.fRight, r.fTop}, {r.fRight, r.fBottom},
                                  {r.fLeft, r.fBottom}};
         c.experimental_DrawEdgeAAQuad(r, clip, SkCanvas::kAll_QuadAAFlags, SkColors::kBlack,
                                       SkBlendMode::kSrcIn);
         c.experimental_DrawEdgeAAQuad(r, nullptr, SkCanvas::kLeft_QuadAAFlag, SkColors::kBlack,
                                       SkBlendMode::kSrc);
       }},
      {"image set", [&image](SkCanvas& c, const SkRect& r) {
         SkCanvas::ImageSetEntry entry(image, r, r, 1.0f, SkCanvas::kAll_QuadAAFlags);
         c.experimental_DrawEdgeAAImageSet(&entry, 1, nullptr, nullptr, SkSamplingOptions(), nullptr,
                                           SkCanvas::kFast_SrcRectConstraint);
       }},
      {"saveLayer", [](SkCanvas& c, const SkRect& r) {
         c.saveLayer(&r, nullptr);
         c.drawPaint(SkPaint());
         // Balances saveLayer, which must push a level even for unusable bounds, or the save count
         // checked below would be off.
         c.restore();
       }},
      {"points", [](SkCanvas& c, const SkRect& r) {
         const SkPoint pts[2] = {{r.fLeft, r.fTop}, {r.fRight, r.fBottom}};
         SkPaint p;
         p.setStrokeCap(SkPaint::kRound_Cap);
         c.drawPoints(SkCanvas::kPoints_PointMode, 2, pts, p);
         c.drawPoints(SkCanvas::kLines_PointMode, 2, pts, p);
         // Five points are announced with a null array, so the call must return before reading
         // any.
         c.drawPoints(SkCanvas::kPolygon_PointMode, 5, nullptr, p);
       }},
  };
  for (const SkMatrix& m : bad_matrices) {
    for (const Op& op : ops) {
      for (const SkRect& r : bad_rects) {
        SCOPED_TRACE(std::string(op.name) + " " + std::to_string(r.fLeft) + "," + std::to_string(r.fTop));
        SkBitmap bitmap;
        // A fresh bitmap and canvas for each case keep one case's clip and matrix from affecting
        // the next.
        ASSERT_TRUE(bitmap.tryAllocN32Pixels(16, 16));
        SkCanvas canvas(bitmap);
        canvas.setMatrix(m);
        op.draw(canvas, r);
        EXPECT_EQ(canvas.getSaveCount(), 1);
      }
    }
  }
}

TEST(SkBadInputTest, SubsetsReadsAndScalesOutsideThePixels) {
  SkBitmap bitmap;
  ASSERT_TRUE(bitmap.tryAllocN32Pixels(8, 8));
  SkBitmap subset;
  EXPECT_FALSE(bitmap.extractSubset(&subset, SkIRect::MakeLTRB(-kIntMax, -kIntMax, -1, -1)));
  // The right edge, kIntMax - 1 + 10, does not fit an int; the left edge alone already lies past
  // the 8 columns.
  EXPECT_TRUE(bitmap.extractSubset(&subset, SkIRect::MakeXYWH(kIntMax - 1, 0, 10, 10)) == false);
  // This rectangle's width does not fit an int either, yet it contains the bitmap, so the
  // intersection is the full 8 by 8.
  EXPECT_TRUE(bitmap.extractSubset(&subset, SkIRect::MakeLTRB(-kIntMax, -kIntMax, kIntMax, kIntMax)));
  EXPECT_EQ(subset.dimensions(), (SkISize{8, 8}));
  uint32_t out[4];
  const SkImageInfo two = SkImageInfo::MakeN32Premul(2, 2);
  EXPECT_FALSE(bitmap.readPixels(two, out, 8, kIntMax, kIntMax));
  EXPECT_FALSE(bitmap.readPixels(two, out, 8, -kIntMax, 3));
  // The 2 by 2 area starting at (-1,-1) meets the bitmap at pixel (0,0) alone, which belongs in
  // the last element of `out`.
  EXPECT_TRUE(bitmap.readPixels(two, out, 8, -1, -1));  // the overlapping corner only
  EXPECT_FALSE(bitmap.readPixels(two, out, 4, 0, 0));  // row bytes too small
  EXPECT_FALSE(bitmap.pixmap().scalePixels(SkPixmap(SkImageInfo::MakeN32Premul(0, 5), out, 0),
                                           SkSamplingOptions()));
  sk_sp<SkImage> image = bitmap.asImage();
  EXPECT_FALSE(image->makeSubset(SkIRect::MakeXYWH(kIntMax - 1, 0, 10, 10)));
  // Left and top lie beyond right and bottom, so the rectangle is empty although its corners are
  // inside the image.
  EXPECT_FALSE(image->makeSubset(SkIRect::MakeLTRB(4, 4, 2, 2)));
  // A bitmap without pixels yields no image, but a canvas over it must still accept drawing and
  // report that there is nothing to peek at.
  SkBitmap empty;
  EXPECT_FALSE(SkImage::MakeFromBitmap(empty));
  SkCanvas canvas(empty);
  canvas.drawPaint(SkPaint());
  SkPixmap pixmap;
  EXPECT_FALSE(canvas.peekPixels(&pixmap));
}

}  // namespace
