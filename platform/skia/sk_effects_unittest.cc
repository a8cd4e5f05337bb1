/*
 * Checks gradients, mask filters, colour filters, image filters and clip shaders by drawing on a
 * 16 by 16 bitmap and reading single pixels back. The gradient, mask and clip tests share one
 * horizontal ramp and compare it with values computed by RampAt, allowing a difference of 1 for
 * rounding. Each test gets its own fixture and so a new bitmap; tests that do not clear first rely
 * on it starting out as zero.
 */
#include <cmath>
#include <cstdint>

#include "gtest/gtest.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_gradient_shader.h"
#include "platform/skia/sk_image_filters.h"
#include "platform/skia/sk_mask_filter.h"

namespace {

// Byte i of a premultiplied pixel, counted from the low end: 0 is blue, 1 green, 2 red, 3 alpha.
uint32_t Channel(uint32_t pm, int i) { return (pm >> (8 * i)) & 0xFF; }

// A horizontal gradient from x = 2 to x = 12.
sk_sp<SkShader> Ramp(SkColor from, SkColor to) {
  const SkPoint points[2] = {{2, 0}, {12, 0}};
  const SkColor colors[2] = {from, to};
  return SkGradientShader::MakeLinear(points, colors, nullptr, 2, SkTileMode::kClamp);
}

// The ramp's value at pixel x, 0 to 255.
double RampAt(int x) { return std::clamp((x + 0.5 - 2) / 10, 0.0, 1.0) * 255; }

class SkEffectsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bitmap_.tryAllocN32Pixels(16, 16)); }
  uint32_t At(int x, int y) const { return *bitmap_.getAddr32(x, y); }

  SkBitmap bitmap_;
};

TEST_F(SkEffectsTest, ClampedLinearGradient) {
  SkCanvas canvas(bitmap_);
  SkPaint paint;
  paint.setShader(Ramp(SK_ColorBLACK, SK_ColorWHITE));
  canvas.drawPaint(paint);
  for (int x = 0; x < 16; ++x) {
    // Shading samples pixel centres: x = 2 gives 0.05 * 255 = 12.75 and x = 7 gives 140.25, while
    // pixels outside the ramp clamp to 0 or 255.
    EXPECT_NEAR(Channel(At(x, 5), 1), RampAt(x), 1) << x;
    EXPECT_EQ(Channel(At(x, 5), 3), 255u);
  }
  // Alpha is interpolated unpremultiplied, then premultiplied.
  const SkPoint points[2] = {{0, 0}, {16, 0}};
  const SkColor4f colors[2] = {{1, 1, 1, 0}, {1, 1, 1, 1}};
  paint.setShader(SkGradientShader::MakeLinear(points, colors, nullptr, nullptr, 2, SkTileMode::kClamp));
  canvas.clear(SK_ColorTRANSPARENT);
  canvas.drawPaint(paint);
  // Pixel 8 has its centre at 8.5, so alpha is 8.5 / 16 * 255, about 135.
  EXPECT_NEAR(Channel(At(8, 0), 3), 8.5 / 16 * 255, 1);
  // Both stops are white, so once premultiplied a colour byte equals alpha.
  EXPECT_EQ(Channel(At(8, 0), 3), Channel(At(8, 0), 0));
  // Degenerate input makes no shader.
  const SkPoint same[2] = {{3, 3}, {3, 3}};
  EXPECT_FALSE(SkGradientShader::MakeLinear(same, colors, nullptr, nullptr, 2, SkTileMode::kClamp));
  EXPECT_FALSE(SkGradientShader::MakeLinear(points, colors, nullptr, nullptr, 1, SkTileMode::kClamp));
}

TEST_F(SkEffectsTest, ShaderMaskFilterScalesCoverageByAlpha) {
  SkCanvas canvas(bitmap_);
  SkPaint paint;
  paint.setColor(SK_ColorRED);
  paint.setMaskFilter(SkShaderMaskFilter::Make(Ramp(SK_ColorTRANSPARENT, SK_ColorBLACK)));
  canvas.drawRect(SkRect::MakeLTRB(0, 0, 16, 8), paint);
  for (int x = 0; x < 16; ++x) {
    EXPECT_NEAR(Channel(At(x, 2), 3), RampAt(x), 1) << x;
    // The paint is pure red, so premultiplied red has to follow alpha at whatever coverage the
    // mask gives.
    EXPECT_EQ(Channel(At(x, 2), 2), Channel(At(x, 2), 3));
  }
  // The rectangle ends above row 8, so this pixel stays zero although the mask is full at x = 15.
  EXPECT_EQ(At(15, 8), 0u);
  EXPECT_FALSE(SkShaderMaskFilter::Make(nullptr));
}

TEST_F(SkEffectsTest, PaintColourFilterOnColoursAndImages) {
  SkCanvas canvas(bitmap_);
  SkPaint paint;
  paint.setColor(SK_ColorRED);
  paint.setColorFilter(SkColorFilters::Blend(SK_ColorBLUE, SkBlendMode::kSrc));
  canvas.drawRect(SkRect::MakeWH(4, 4), paint);
  EXPECT_EQ(At(1, 1), 0xFF0000FFu);

  SkBitmap red;
  ASSERT_TRUE(red.tryAllocN32Pixels(4, 4));
  red.eraseColor(SK_ColorRED);
  // Four rows of five, producing R, G, B and A: red and blue trade places, so opaque red
  // 0xFFFF0000 becomes 0xFF0000FF.
  const float swap[20] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  SkPaint image_paint;
  image_paint.setColorFilter(SkColorFilters::Matrix(swap));
  canvas.drawImage(red.asImage(), 8, 8, SkSamplingOptions(), &image_paint);
  EXPECT_EQ(At(9, 9), 0xFF0000FFu);
}

TEST_F(SkEffectsTest, BackdropLayerStartsFromTheFilteredBackdrop) {
  SkCanvas canvas(bitmap_);
  canvas.clear(SK_ColorRED);
  SkPaint green;
  green.setColor(SK_ColorGREEN);
  canvas.drawRect(SkRect::MakeLTRB(0, 0, 4, 16), green);
  // The backdrop moved right by 4, inside the layer bounds only.
  auto backdrop = SkImageFilters::Offset(4, 0, nullptr);
  SkRect bounds = SkRect::MakeLTRB(4, 0, 12, 16);
  canvas.saveLayer(SkCanvas::SaveLayerRec(&bounds, nullptr, backdrop.get(), 0));
  EXPECT_EQ(canvas.getSaveCount(), 2);
  canvas.restore();
  EXPECT_EQ(At(5, 3), 0xFF00FF00u);  // green moved into the layer
  // Green from 0 to 4 now covers 4 to 8, so pixel 9 shows what was at 5, which is red.
  EXPECT_EQ(At(9, 3), 0xFFFF0000u);
  EXPECT_EQ(At(1, 3), 0xFF00FF00u);  // outside the layer untouched
  EXPECT_EQ(At(13, 3), 0xFFFF0000u);
}

TEST_F(SkEffectsTest, LayerImageFilterAppliesAtRestore) {
  SkCanvas canvas(bitmap_);
  SkPaint layer_paint;
  layer_paint.setImageFilter(SkImageFilters::Offset(3, 0, nullptr));
  canvas.saveLayer(nullptr, &layer_paint);
  SkPaint paint;
  paint.setColor(SK_ColorBLUE);
  canvas.drawRect(SkRect::MakeLTRB(0, 0, 2, 2), paint);
  canvas.restore();
  // The square drawn from 0 to 2 lands at 3 to 5: nothing stays at its old place, and 5 is the
  // first pixel past it.
  EXPECT_EQ(At(0, 0), 0u);
  EXPECT_EQ(At(3, 0), 0xFF0000FFu);
  EXPECT_EQ(At(4, 1), 0xFF0000FFu);
  EXPECT_EQ(At(5, 1), 0u);
}

TEST_F(SkEffectsTest, ClipShaderIntersectAndDifference) {
  SkCanvas canvas(bitmap_);
  canvas.save();
  canvas.clipShader(Ramp(SK_ColorTRANSPARENT, SK_ColorBLACK));
  canvas.drawColor(SK_ColorWHITE);
  // Drops the first clip shader, which would otherwise still limit the clear and the second draw.
  canvas.restore();
  for (int x = 0; x < 16; ++x) EXPECT_NEAR(Channel(At(x, 4), 3), RampAt(x), 1) << x;

  canvas.clear(SK_ColorTRANSPARENT);
  canvas.clipShader(Ramp(SK_ColorTRANSPARENT, SK_ColorBLACK), SkClipOp::kDifference);
  canvas.drawColor(SK_ColorWHITE);
  // Difference keeps the complement of the ramp: full coverage at x = 0 and none from x = 12 on.
  for (int x = 0; x < 16; ++x) EXPECT_NEAR(Channel(At(x, 4), 3), 255 - RampAt(x), 1) << x;
}

}  // namespace
