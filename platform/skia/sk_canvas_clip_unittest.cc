#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_gradient_shader.h"
#include "platform/skia/sk_path.h"
#include "platform/skia/sk_rrect.h"

namespace {
namespace clip_test {

constexpr int kSize = 40;

SkBitmap Transparent() {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(kSize, kSize));
  bitmap.eraseColor(SK_ColorTRANSPARENT);
  return bitmap;
}

SkPaint White() {
  SkPaint paint;
  paint.setColor(SK_ColorWHITE);
  paint.setAntiAlias(true);
  return paint;
}

// The rounded rectangle drawn on a fresh canvas without a clip: its coverage as white.
SkBitmap Drawn(const SkRRect& rrect, const SkMatrix& matrix) {
  SkBitmap bitmap = Transparent();
  SkCanvas canvas(bitmap);
  canvas.setMatrix(matrix);
  canvas.drawRRect(rrect, White());
  return bitmap;
}

// White painted through the rounded rectangle as a clip, inside `scissor` (device).
SkBitmap Clipped(const SkRRect& rrect, const SkMatrix& matrix, const SkIRect& scissor) {
  SkBitmap bitmap = Transparent();
  SkCanvas canvas(bitmap);
  canvas.clipRect(SkRect::Make(scissor));
  canvas.setMatrix(matrix);
  canvas.clipRRect(rrect, /*anti_alias=*/true);
  canvas.drawPaint(White());
  return bitmap;
}

// Rounded corners come back at each frame: the mask made for one must serve again for exactly the
// same geometry and never for one moved by a fraction of a pixel or seen through another matrix.
TEST(SkCanvasClipTest, ARoundedClipIsAsDrawnWhetherItsMaskIsNewOrMadeBefore) {
  const SkRRect a = SkRRect::MakeRectXY(SkRect::MakeLTRB(3.5f, 4.25f, 33.75f, 30.5f), 9, 7);
  const SkRRect moved = SkRRect::MakeRectXY(SkRect::MakeLTRB(3.75f, 4.25f, 34, 30.5f), 9, 7);
  const SkMatrix scaled = SkMatrix::Scale(1.0f, 1.0f + 1.0f / 64);
  const SkIRect whole = SkIRect::MakeWH(kSize, kSize);
  const SkIRect scissor = SkIRect::MakeLTRB(6, 2, 30, 20);
  const struct {
    const SkRRect& rrect;
    SkMatrix matrix;
    SkIRect scissor;
  } kFrames[] = {
      {a, SkMatrix::I(), whole},     {moved, SkMatrix::I(), whole},
      {a, SkMatrix::I(), whole},     {a, scaled, whole},
      {a, SkMatrix::I(), whole},     {a, SkMatrix::I(), scissor},
      {moved, SkMatrix::I(), whole},
  };
  for (size_t i = 0; i < std::size(kFrames); ++i) {
    const auto& frame = kFrames[i];
    const SkBitmap expected = Drawn(frame.rrect, frame.matrix);
    const SkBitmap clipped = Clipped(frame.rrect, frame.matrix, frame.scissor);
    int mismatches = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const uint32_t want = frame.scissor.contains(x, y) ? *expected.getAddr32(x, y) : 0;
        mismatches += *clipped.getAddr32(x, y) != want;
      }
    }
    EXPECT_EQ(mismatches, 0) << "frame " << i;
  }
}

// A canvas without pixels (one that records or passes calls on) answers clip queries as the
// canvas that will draw them does.
TEST(SkCanvasClipTest, ACanvasWithoutPixelsHasTheClipBoundsOfOneWithPixels) {
  const SkRRect rrect = SkRRect::MakeRectXY(SkRect::MakeLTRB(5.5f, 6.25f, 30.75f, 28), 6, 6);
  SkPath inverse;
  inverse.addOval(SkRect::MakeLTRB(8, 8, 20, 20));
  inverse.setFillType(SkPathFillType::kInverseWinding);
  SkPath triangle;
  triangle.moveTo(2.5f, 3).lineTo(30, 9.25f).lineTo(12, 35.5f).close();
  SkPath not_finite;
  not_finite.moveTo(1, 1).lineTo(std::numeric_limits<float>::infinity(), 3).lineTo(4, 9);
  const SkPoint points[2] = {{0, 0}, {kSize, 0}};
  const SkColor colors[2] = {SK_ColorTRANSPARENT, SK_ColorBLACK};
  const sk_sp<SkShader> shader =
      SkGradientShader::MakeLinear(points, colors, nullptr, 2, SkTileMode::kClamp);
  const std::function<void(SkCanvas*)> kClips[] = {
      [&](SkCanvas* c) { c->clipRRect(rrect, true); },
      [&](SkCanvas* c) { c->clipRRect(rrect, SkClipOp::kDifference, true); },
      [&](SkCanvas* c) { c->clipRect(SkRect::MakeLTRB(1.5f, 2.25f, 25.5f, 31), true); },
      [&](SkCanvas* c) { c->clipPath(inverse, true); },
      [&](SkCanvas* c) { c->clipPath(triangle, true); },
      [&](SkCanvas* c) { c->clipPath(triangle, false); },
      [&](SkCanvas* c) { c->clipShader(shader); },
      [&](SkCanvas* c) {
        c->clipRRect(SkRRect::MakeRectXY(SkRect::MakeLTRB(50, 50, 60, 60), 3, 3), true);
      },
      [&](SkCanvas* c) { c->clipPath(not_finite, true); },
  };
  for (size_t first = 0; first < std::size(kClips); ++first) {
    for (size_t second = 0; second < std::size(kClips); ++second) {
      SkBitmap bitmap = Transparent();
      SkCanvas drawn(bitmap);
      SkCanvas bare(kSize, kSize);
      for (SkCanvas* canvas : {&drawn, &bare}) {
        kClips[first](canvas);
        // Skewed, so that a rectangle is no longer one.
        canvas->concat(SkMatrix::MakeAll(1, 0.125f, 1.25f, 0.0625f, 1, -0.5f, 0, 0, 1));
        kClips[second](canvas);
      }
      EXPECT_EQ(bare.getDeviceClipBounds(), drawn.getDeviceClipBounds()) << first << ", " << second;
      EXPECT_EQ(bare.isClipEmpty(), drawn.isClipEmpty()) << first << ", " << second;
    }
  }
}

}  // namespace clip_test
}  // namespace
