/*
 * Draws small bitmaps through filters built from operation lists and compares the pixels with
 * values worked out by hand or by a separate formula. Build makes the filter and Draw renders a
 * bitmap through it, so most checks cover the whole path from operation to pixel. Colour kinds
 * share one table-driven test, kinds that move or spread pixels are checked at chosen positions,
 * and the last test feeds in bad or extreme parameters.
 */
#include "platform/cc/paint/render_surface_filters.h"

#include <cmath>
#include <functional>
#include <limits>

#include "gtest/gtest.h"
#include "platform/cc/paint/paint_filters.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"

namespace cc {
namespace {

// Holds doubles from 0 to 1, so the expected colours are worked out without the 8-bit rounding of
// the bitmap.
struct Rgba {
  double r, g, b, a;
};

// Four unpremultiplied colours, one per pixel of a 2 x 2 image.
const Rgba kColors[4] = {{1, 0, 0, 1}, {0.2, 0.6, 0.4, 1}, {0.8, 0.4, 0.2, 0.5}, {0, 0, 1, 0.25}};

SkBitmap Image() {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(2, 2));
  for (int i = 0; i < 4; ++i) {
    // Colours are rounded to 8 bits and then premultiplied, since the bitmap stores premultiplied
    // pixels.
    SkColor4f c{float(kColors[i].r), float(kColors[i].g), float(kColors[i].b), float(kColors[i].a)};
    *bitmap.getAddr32(i % 2, i / 2) = SkPreMultiplyColor(c.toSkColor());
  }
  return bitmap;
}

// Draws `src` at (left, top) through the built filter into a w x h bitmap.
SkBitmap Draw(const SkBitmap& src, const sk_sp<PaintFilter>& filter, int w, int h, float left = 0,
              float top = 0) {
  SkBitmap out;
  EXPECT_TRUE(out.tryAllocN32Pixels(w, h));
  SkCanvas canvas(out);
  SkPaint paint;
  // A null filter leaves the paint plain, so the source is then drawn unfiltered.
  if (filter) paint.setImageFilter(filter->cached_sk_filter());
  canvas.drawImage(src.asImage(), left, top, SkSamplingOptions(), &paint);
  return out;
}

// The size reaches only the zoom operation, which uses it for its lens; the other kinds ignore the
// 2 x 2 default.
sk_sp<PaintFilter> Build(std::vector<FilterOperation> ops, gfx::SizeF size = gfx::SizeF(2, 2)) {
  return RenderSurfaceFilters::BuildImageFilter(FilterOperations(std::move(ops)), size);
}

struct ColorCase {
  const char* name;
  FilterOperation op;
  // The filtered unpremultiplied colour.
  std::function<Rgba(const Rgba&)> expected;
};

// Uses the same weights as the full grayscale matrix, while the saturate case below has the
// slightly different 0.213, 0.715 and 0.072.
double Luma(const Rgba& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
double Clamp(double v) { return std::clamp(v, 0.0, 1.0); }

FilterOperation ColorMatrixOp() {
  FilterOperation op;
  op.set_type(FilterOperation::COLOR_MATRIX);
  // Swaps red and green and adds 0.25 to the new green. Being asymmetric, it would expose mixed-up
  // rows and columns or a misplaced offset.
  op.set_matrix({0, 1, 0, 0, 0, 1, 0, 0, 0, 0.25f, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
  return op;
}

TEST(RenderSurfaceFiltersTest, ColourKindsOnUnpremultipliedColour) {
  const ColorCase cases[] = {
      {"grayscale", FilterOperation(FilterOperation::GRAYSCALE, 1),
       [](const Rgba& c) { return Rgba{Luma(c), Luma(c), Luma(c), c.a}; }},
      {"sepia", FilterOperation(FilterOperation::SEPIA, 1),
       [](const Rgba& c) {
         // The red weights sum to 1.351, so bright colours can pass 1 and have to be clamped like
         // the drawn result.
         return Rgba{Clamp(0.393 * c.r + 0.769 * c.g + 0.189 * c.b),
                     Clamp(0.349 * c.r + 0.686 * c.g + 0.168 * c.b),
                     Clamp(0.272 * c.r + 0.534 * c.g + 0.131 * c.b), c.a};
       }},
      {"saturate 0", FilterOperation(FilterOperation::SATURATE, 0),
       [](const Rgba& c) {
         // Without saturation all three channels take the same weighted sum.
         double l = 0.213 * c.r + 0.715 * c.g + 0.072 * c.b;
         return Rgba{l, l, l, c.a};
       }},
      {"hue rotate 360", FilterOperation(FilterOperation::HUE_ROTATE, 360), [](const Rgba& c) { return c; }},
      {"invert", FilterOperation(FilterOperation::INVERT, 1),
       [](const Rgba& c) { return Rgba{1 - c.r, 1 - c.g, 1 - c.b, c.a}; }},
      {"brightness", FilterOperation(FilterOperation::BRIGHTNESS, 0.5f),
       [](const Rgba& c) { return Rgba{c.r / 2, c.g / 2, c.b / 2, c.a}; }},
      {"contrast", FilterOperation(FilterOperation::CONTRAST, 2),
       [](const Rgba& c) { return Rgba{Clamp(2 * c.r - 0.5), Clamp(2 * c.g - 0.5), Clamp(2 * c.b - 0.5), c.a}; }},
      {"opacity", FilterOperation(FilterOperation::OPACITY, 0.5f),
       [](const Rgba& c) { return Rgba{c.r, c.g, c.b, c.a / 2}; }},
      {"saturating brightness", FilterOperation(FilterOperation::SATURATING_BRIGHTNESS, 0.25f),
       [](const Rgba& c) { return Rgba{Clamp(c.r + 0.25), Clamp(c.g + 0.25), Clamp(c.b + 0.25), c.a}; }},
      {"colour matrix", ColorMatrixOp(),
       [](const Rgba& c) { return Rgba{c.g, Clamp(c.r + 0.25), c.b, c.a}; }},
  };
  const SkBitmap src = Image();
  for (const ColorCase& test : cases) {
    SCOPED_TRACE(test.name);
    sk_sp<PaintFilter> filter = Build({test.op});
    ASSERT_TRUE(filter);
    // Guards against a colour operation being built as some other kind of filter that happens to
    // draw similar pixels.
    EXPECT_EQ(filter->type(), PaintFilter::Type::kColorFilter);
    SkBitmap out = Draw(src, filter, 2, 2);
    for (int i = 0; i < 4; ++i) {
      // The formula works on unpremultiplied colour, so alpha is multiplied in only for the
      // comparison. Inverting the third colour gives red 0.2 at alpha 0.5, thus 0.2 * 0.5 * 255 =
      // 25.5.
      Rgba e = test.expected(kColors[i]);
      uint32_t p = *out.getAddr32(i % 2, i / 2);
      // Premultiplied bytes; one step of rounding on the way in and one on the way out.
      EXPECT_NEAR(double(p >> 24), e.a * 255, 1.01) << i;
      EXPECT_NEAR(double((p >> 16) & 0xFF), e.r * e.a * 255, 2.01) << i;
      EXPECT_NEAR(double((p >> 8) & 0xFF), e.g * e.a * 255, 2.01) << i;
      EXPECT_NEAR(double(p & 0xFF), e.b * e.a * 255, 2.01) << i;
    }
  }
}

TEST(RenderSurfaceFiltersTest, PixelMovingKinds) {
  SkBitmap opaque;
  ASSERT_TRUE(opaque.tryAllocN32Pixels(4, 4));
  opaque.eraseColor(SK_ColorWHITE);

  // Drop shadow: unblurred, moved by (3, 2), in the shadow colour behind the input.
  SkBitmap shadow = Draw(opaque, Build({FilterOperation::CreateDropShadowFilter(gfx::Point(3, 2), 0, SK_ColorBLUE)}), 10, 10);
  // The shadow covers x 3 to 6 and y 2 to 5, so (6, 5) is its last pixel and lies outside the 4 x
  // 4 input. (1, 1) lies outside the shadow and shows that the input itself is still drawn.
  EXPECT_EQ(*shadow.getAddr32(6, 5), 0xFF0000FFu);
  EXPECT_EQ(*shadow.getAddr32(1, 1), 0xFFFFFFFFu);

  // Blur spreads past the input; its tile mode reaches the filter.
  sk_sp<PaintFilter> blur = Build({FilterOperation::CreateBlurFilter(2, FilterOperation::TileMode::kClamp)});
  ASSERT_EQ(blur->type(), PaintFilter::Type::kBlur);
  // Clamp is asked for explicitly, so a mode lost on the way or mapped to a different number would
  // show.
  EXPECT_EQ(static_cast<const BlurPaintFilter&>(*blur).tile_mode(), SkTileMode::kClamp);
  SkBitmap blurred = Draw(opaque, Build({FilterOperation::CreateBlurFilter(1)}), 10, 10, 3, 3);
  // The input sits at x and y 3 to 6. Pixel (2, 4) is just outside and gains some alpha, while the
  // corner (3, 3) loses some to its empty neighbours.
  EXPECT_GT(*blurred.getAddr32(2, 4) >> 24, 0u);
  EXPECT_LT(*blurred.getAddr32(3, 3) >> 24, 255u);

  // Reference: its filter after what came before it.
  FilterOperation reference = FilterOperation::CreateReferenceFilter(sk_make_sp<OffsetPaintFilter>(2.f, 0.f, nullptr));
  SkBitmap moved = Draw(opaque, Build({FilterOperation(FilterOperation::OPACITY, 0.5f), reference}), 10, 10);
  // The offset moves the input to x 2 to 5, so column 0 is empty and (5, 3) is the last covered
  // pixel. Its alpha of 128, half of 255 rounded, shows that the opacity before it was applied as
  // well.
  EXPECT_EQ(*moved.getAddr32(0, 0), 0u);
  EXPECT_EQ(*moved.getAddr32(5, 3) >> 24, 128u);

  // Zoom: the middle of the input, twice as large.
  SkBitmap pattern;
  ASSERT_TRUE(pattern.tryAllocN32Pixels(8, 8));
  for (int y = 0; y < 8; ++y) {
    // Green encodes the column and blue the row, so each pixel is unique and a wrong sample
    // position cannot match by accident.
    for (int x = 0; x < 8; ++x) *pattern.getAddr32(x, y) = 0xFF000000u | uint32_t(x * 30) << 8 | uint32_t(y * 30);
  }
  SkBitmap zoomed = Draw(pattern, Build({FilterOperation::CreateZoomFilter(2, 0)}, gfx::SizeF(8, 8)), 8, 8);
  // The lens is centred on (4, 4). The centre of pixel 6 is 6.5, and 4 + 2.5 / 2 = 5.25, which
  // lies in source pixel 5.
  EXPECT_EQ(*zoomed.getAddr32(6, 6), *pattern.getAddr32(5, 5));

  // Alpha threshold: alpha raised inside the shape, lowered outside.
  SkBitmap half;
  ASSERT_TRUE(half.tryAllocN32Pixels(4, 4));
  // Alpha 128 is about 0.5 and lies between the thresholds 0.2 and 0.8, so both sides of the shape
  // have to change.
  half.eraseColor(SkColorSetARGB(128, 255, 255, 255));
  FilterOperation threshold(FilterOperation::ALPHA_THRESHOLD, 0.8f);
  threshold.set_outer_threshold(0.2f);
  threshold.set_shape({gfx::Rect(0, 0, 2, 4)});
  SkBitmap thresholded = Draw(half, Build({threshold}), 4, 4);
  // 0.8 * 255 = 204 inside the shape (columns 0 and 1), and 0.2 * 255 = 51 outside it.
  EXPECT_EQ(*thresholded.getAddr32(0, 0) >> 24, 204u);
  EXPECT_EQ(*thresholded.getAddr32(3, 0) >> 24, 51u);

  // Stretch has no raster form: no filter.
  FilterOperation stretch(FilterOperation::STRETCH, 0.5f);
  EXPECT_FALSE(Build({stretch}));
  EXPECT_FALSE(Build({}));
}

TEST(RenderSurfaceFiltersTest, BadParametersLeaveTheOperationOut) {
  const float kNan = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  // The amount stays as it was and only a matrix entry is NaN, so this operation tests the check
  // on the entries.
  FilterOperation nan_matrix = ColorMatrixOp();
  FilterOperation::Matrix m = nan_matrix.matrix();
  m[3] = kNan;
  nan_matrix.set_matrix(m);
  const FilterOperation dropped[] = {
      FilterOperation::CreateBlurFilter(kNan),
      FilterOperation::CreateBlurFilter(-2),
      FilterOperation::CreateBlurFilter(kInf),
      FilterOperation::CreateDropShadowFilter(gfx::Point(1, 1), kNan, SK_ColorBLACK),
      FilterOperation(FilterOperation::GRAYSCALE, kNan),
      FilterOperation(FilterOperation::HUE_ROTATE, kInf),
      FilterOperation(FilterOperation::BRIGHTNESS, kNan),
      FilterOperation::CreateZoomFilter(0, 2),
      FilterOperation::CreateZoomFilter(kNan, 2),
      nan_matrix,
  };
  for (const FilterOperation& op : dropped) {
    // With the only operation left out, the chain stays empty and the result is null.
    EXPECT_FALSE(Build({op})) << op.type() << " " << op.amount();
    // Left out of a list, the rest still applies.
    sk_sp<PaintFilter> rest = Build({FilterOperation(FilterOperation::INVERT, 1), op});
    ASSERT_TRUE(rest);
    // The inversion comes first, so a blur, shadow or zoom that was wrongly kept would be
    // outermost and change this type.
    EXPECT_EQ(rest->type(), PaintFilter::Type::kColorFilter);
  }
  // Huge sigmas and offsets are clamped or move content away; drawing them ends.
  SkBitmap src = Image();
  // No pixels are compared here or in the next call; the test only needs the drawing to return.
  Draw(src, Build({FilterOperation::CreateBlurFilter(1e30f)}), 8, 8);
  // The lowest int is written as a subtraction because 2147483648 does not fit an int literal
  // before the minus sign applies.
  Draw(src, Build({FilterOperation::CreateDropShadowFilter(gfx::Point(2147483647, -2147483647 - 1), 1e9f, SK_ColorRED)}), 8, 8);
  // Too long a list builds nothing; the longest allowed one draws.
  std::vector<FilterOperation> many(RenderSurfaceFilters::kMaxOperations, FilterOperation(FilterOperation::OPACITY, 1));
  // The list holds 256 operations, so this draws through the deepest nesting that BuildImageFilter
  // permits.
  Draw(src, Build(many), 8, 8);
  // The 257th operation is valid in itself, so the null result can only come from the length
  // limit.
  many.push_back(FilterOperation(FilterOperation::INVERT, 1));
  EXPECT_FALSE(Build(many));
  // Out-of-range amounts are clamped: grayscale 7 is full grayscale.
  EXPECT_TRUE(static_cast<const ColorFilterPaintFilter&>(*Build({FilterOperation(FilterOperation::GRAYSCALE, 7)})).matrix() ==
              static_cast<const ColorFilterPaintFilter&>(*Build({FilterOperation(FilterOperation::GRAYSCALE, 1)})).matrix());
}

}  // namespace
}  // namespace cc
