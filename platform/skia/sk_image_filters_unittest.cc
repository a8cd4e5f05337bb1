/*
 * Checks image filters pixel by pixel: tests draw a generated bitmap through a filter and compare
 * the result with the source, with values worked out by hand or with a separate double-precision
 * blur. Pixels are 32-bit premultiplied words, which Pm packs and FilterChannel takes apart again.
 * Apply draws through a canvas, while two of the blur tests call the raster blur directly so that
 * they can choose the output rectangle. Other tests draw nothing and ask a filter for its bounds
 * or its colour filter. The last one feeds in extreme parameters and a limited pixel budget.
 */
#include "platform/skia/sk_image_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/raster/blur.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_image_filter.h"

namespace {

// Channel `i` counts from the low byte, matching Pm: 0 is blue, 1 green, 2 red and 3 alpha.
uint32_t FilterChannel(uint32_t pm, int i) { return (pm >> (8 * i)) & 0xFF; }

// The caller passes colours already multiplied by alpha and no larger than 255; a larger value
// would spill into the next channel.
uint32_t Pm(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// A bitmap of premultiplied pixels from a deterministic mix of noise and flat blocks.
SkBitmap Pattern(int w, int h) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(w, h));
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps, so the sequence is the same on every run and a failing pixel
      // can be reproduced.
      seed = seed * 1103515245u + 12345u;
      // Blocks of 8 x 8 are opaque where their column and row numbers add up to a multiple of 3,
      // and have noisy alpha elsewhere. Pixel (0, 0) is opaque; (8, 0) is in block 1 and takes its
      // alpha from the seed.
      uint32_t a = (x / 8 + y / 8) % 3 == 0 ? 255 : (seed >> 8) & 0xFF;
      // Scaling by a / 255 keeps a colour from exceeding its alpha, as premultiplied pixels
      // require.
      uint32_t r = ((seed >> 16) & 0xFF) * a / 255;
      uint32_t g = (x * 9 % 256) * a / 255;
      uint32_t b = (y * 13 % 256) * a / 255;
      *bitmap.getAddr32(x, y) = Pm(a, r, g, b);
    }
  }
  return bitmap;
}

SkBitmap Solid(int w, int h, uint32_t pm) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(w, h));
  // Filled row by row through getAddr32, so nothing depends on rows being adjacent in memory.
  for (int y = 0; y < h; ++y) std::fill(bitmap.getAddr32(0, y), bitmap.getAddr32(0, y) + w, pm);
  return bitmap;
}

// Draws `src` at (left, top) through `filter` into a new w x h bitmap under `ctm`.
SkBitmap Apply(const SkBitmap& src, sk_sp<SkImageFilter> filter, int w, int h, float left = 0,
               float top = 0, const SkMatrix& ctm = SkMatrix::I()) {
  SkBitmap out;
  // The tests read untouched pixels as 0, so they rely on the new bitmap starting out transparent.
  EXPECT_TRUE(out.tryAllocN32Pixels(w, h));
  SkCanvas canvas(out);
  canvas.setMatrix(ctm);
  SkPaint paint;
  paint.setImageFilter(std::move(filter));
  SkBitmap copy = src;
  canvas.drawImage(SkImage::MakeFromBitmap(copy), left, top, SkSamplingOptions(), &paint);
  return out;
}

// True Gaussian blur (sampled kernel over 4 sigma) of `src` placed at `pad`, decal edges.
std::vector<double> ReferenceBlur(const SkBitmap& src, int pad, double sigma, int w, int h) {
  // At four sigma the weight has fallen to exp(-8), about 0.0003 of the centre's. Sigma 0.5 gives
  // radius 2 and a kernel of five weights.
  int radius = int(std::ceil(4 * sigma));
  std::vector<double> kernel;
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    kernel.push_back(std::exp(-i * i / (2 * sigma * sigma)));
    sum += kernel.back();
  }
  // Makes the weights add up to 1, so that cutting off the tails does not darken flat areas.
  for (double& k : kernel) k /= sum;
  // Reads the source in output coordinates: `pad` is taken off first, and whatever lies outside
  // the source counts as transparent, which is the decal edge.
  auto in = [&](int x, int y, int c) -> double {
    x -= pad;
    y -= pad;
    if (x < 0 || y < 0 || x >= src.width() || y >= src.height()) return 0;
    return FilterChannel(*src.getAddr32(x, y), c);
  };
  // A Gaussian is separable, so a pass along rows and then one along columns equals the full
  // two-dimensional sum. Four doubles per pixel keep the intermediate unrounded.
  std::vector<double> horizontal(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        double acc = 0;
        for (int k = -radius; k <= radius; ++k) acc += kernel[size_t(k + radius)] * in(x + k, y, c);
        horizontal[(size_t(y) * w + x) * 4 + c] = acc;
      }
    }
  }
  std::vector<double> out(horizontal.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        double acc = 0;
        for (int k = -radius; k <= radius; ++k) {
          int yy = y + k;
          // Rows beyond the output are skipped as zero. That loses nothing when `pad` is larger
          // than the radius, since the first pass leaves only zeros that far from the source.
          if (yy >= 0 && yy < h)
            acc += kernel[size_t(k + radius)] * horizontal[(size_t(yy) * w + x) * 4 + c];
        }
        out[(size_t(y) * w + x) * 4 + c] = acc;
      }
    }
  }
  return out;
}

class BlurAccuracyTest : public testing::TestWithParam<float> {};

// Keeps only the largest difference over all pixels and channels, so a failing sigma gives one
// message rather than thousands.
TEST_P(BlurAccuracyTest, WithinTwoOfATrueGaussian) {
  const float sigma = GetParam();
  const SkBitmap src = Pattern(40, 40);
  // One pixel more than the reference's radius, so the whole spread fits in the output. Sigma 0.5
  // gives pad 3 and size 46; sigma 20 gives pad 81 and size 202.
  const int pad = int(std::ceil(4 * sigma)) + 1;
  const int size = 40 + 2 * pad;
  SkBitmap out =
      Apply(src, SkImageFilters::Blur(sigma, sigma, nullptr), size, size, float(pad), float(pad));
  std::vector<double> reference = ReferenceBlur(src, pad, sigma, size, size);
  int worst = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      for (int c = 0; c < 4; ++c) {
        int diff = std::abs(int(FilterChannel(*out.getAddr32(x, y), c)) -
                            int(std::lround(reference[(size_t(y) * size + x) * 4 + c])));
        worst = std::max(worst, diff);
      }
    }
  }
  EXPECT_LE(worst, 2) << "sigma " << sigma;
}

INSTANTIATE_TEST_SUITE_P(Sigmas, BlurAccuracyTest,
                         testing::Values(0.5f, 1.0f, 2.0f, 3.0f, 5.0f, 10.0f, 20.0f));

TEST(SkImageFilterTest, BlurTileModes) {
  const uint32_t red = Pm(255, 255, 0, 0);
  SkBitmap src = Solid(10, 10, red);
  // Clamp: a flat image stays flat to its edges, and nothing lands outside it.
  SkBitmap clamped =
      Apply(src, SkImageFilters::Blur(3, 3, SkTileMode::kClamp, nullptr), 20, 20, 5, 5);
  // The 10 x 10 source is drawn at (5, 5), so (5, 5) and (14, 14) are its corner pixels and (4, 9)
  // lies just left of it.
  EXPECT_EQ(*clamped.getAddr32(5, 5), red);
  EXPECT_EQ(*clamped.getAddr32(14, 14), red);
  EXPECT_EQ(*clamped.getAddr32(4, 9), 0u);
  // Decal: edges fade and the blur spreads outside.
  SkBitmap decal = Apply(src, SkImageFilters::Blur(1, 1, nullptr), 20, 20, 5, 5);
  // A corner loses colour across two edges. With sigma 1 roughly 0.7 of the weight stays inside
  // along each axis, so about half the alpha is left, well under 200.
  EXPECT_LT(FilterChannel(*decal.getAddr32(5, 5), 3), 200u);
  EXPECT_GT(FilterChannel(*decal.getAddr32(4, 9), 3), 0u);
  // The source extends at least four sigma from here on each side, so what is lost rounds away and
  // the red stays exact.
  EXPECT_EQ(*decal.getAddr32(9, 9), red);
}

// `src` with its first row repeated `above` times over it and its last row `below` times under.
SkBitmap WithEdgeRows(const SkBitmap& src, int above, int below) {
  SkBitmap tall;
  EXPECT_TRUE(tall.tryAllocN32Pixels(src.width(), src.height() + above + below));
  for (int y = 0; y < tall.height(); ++y) {
    // With 50 rows above a 60-row source, y = 10 gives -40 and reads row 0, y = 70 reads row 20,
    // and y = 120 gives 70 and reads row 59. The source needs at least one row, or the clamp's
    // bounds would cross.
    const int from = std::clamp(y - above, 0, src.height() - 1);
    std::copy(src.getAddr32(0, from), src.getAddr32(0, from) + src.width(), tall.getAddr32(0, y));
  }
  return tall;
}

// Clamping reads past an edge as that edge's row repeated: the same blur over a source that has
// those rows for real gives the same pixels, wherever the output lies against the source.
TEST(SkImageFilterTest, ClampedBlurEqualsRepeatingTheEdgeRows) {
  const SkBitmap src = Pattern(24, 60);
  const float sigma = 4;
  // The output rectangles begin at most 30 rows above the source and end 22 rows below its last
  // one. The extra 40 therefore keeps the blur from reaching the end of the repeated rows in
  // `tall`.
  const int pad = skia_raster::BlurReach(sigma) + 40;
  const SkBitmap tall = WithEdgeRows(src, pad, pad);
  struct Case {
    const char* where;
    int top;
  };
  for (const Case& c : {Case{"wholly above", -30}, Case{"across the top", -5}, Case{"inside", 20},
                        Case{"across the bottom", 50}, Case{"wholly below", 70}}) {
    SCOPED_TRACE(c.where);
    // As wide as the source, so both blurs treat the left and right edges alike and only the rows
    // above and below can make a difference.
    const SkIRect out = SkIRect::MakeXYWH(0, c.top, 24, 12);
    SkBitmap clamped;
    SkBitmap replicated;
    ASSERT_TRUE(clamped.tryAllocN32Pixels(out.width(), out.height()));
    ASSERT_TRUE(replicated.tryAllocN32Pixels(out.width(), out.height()));
    ASSERT_TRUE(skia_raster::GaussianBlur(src.pixmap(), {0, 0}, sigma, sigma, SkTileMode::kClamp,
                                          out, &clamped));
    // Placing `tall` at -pad puts its copy of the real rows at the same coordinates as in `src`.
    ASSERT_TRUE(skia_raster::GaussianBlur(tall.pixmap(), {0, -pad}, sigma, sigma,
                                          SkTileMode::kClamp, out, &replicated));
    for (int y = 0; y < out.height(); ++y) {
      for (int x = 0; x < out.width(); ++x)
        ASSERT_EQ(*clamped.getAddr32(x, y), *replicated.getAddr32(x, y)) << x << ", " << y;
    }
  }
}

// Rows and columns are blurred several at a time, grouped by where they fall in the output.
// More transparent output above and to the left moves every line to another place in its group,
// or out of groups, and must change no pixel: each line is blurred as if alone.
TEST(SkImageFilterTest, BlurGivesEachLineTheSamePixelsWhereverItIsGrouped) {
  const SkBitmap src = Pattern(61, 45);
  for (const float sigma : {1.3f, 4.0f}) {
    // The output below is widened by this much on each side, so it takes in the faded border as
    // well as the source.
    const int reach = skia_raster::BlurReach(sigma);
    const SkIRect whole = SkIRect::MakeLTRB(-reach, -reach, 61 + reach, 45 + reach);
    SkBitmap reference;
    ASSERT_TRUE(reference.tryAllocN32Pixels(whole.width(), whole.height()));
    ASSERT_TRUE(skia_raster::GaussianBlur(src.pixmap(), {0, 0}, sigma, sigma, SkTileMode::kDecal,
                                          whole, &reference));
    // The pairs shift columns and rows together, then columns alone, then rows alone, so a failure
    // shows which pass depends on position.
    for (const auto& [left, up] : {std::pair{3, 5}, std::pair{1, 0}, std::pair{0, 7}}) {
      const SkIRect more =
          SkIRect::MakeLTRB(whole.fLeft - left, whole.fTop - up, whole.fRight, whole.fBottom);
      SkBitmap moved;
      ASSERT_TRUE(moved.tryAllocN32Pixels(more.width(), more.height()));
      ASSERT_TRUE(skia_raster::GaussianBlur(src.pixmap(), {0, 0}, sigma, sigma, SkTileMode::kDecal,
                                            more, &moved));
      for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
          // Pixel (0, 0) of a result is the top left of its output rectangle. The larger rectangle
          // starts `left` columns and `up` rows earlier, so the same point is found that much
          // further in.
          ASSERT_EQ(*reference.getAddr32(x, y), *moved.getAddr32(x + left, y + up))
              << "sigma " << sigma << ", moved by " << left << ", " << up << " at " << x << ", "
              << y;
        }
      }
    }
  }
}

TEST(SkImageFilterTest, OffsetComposeAndLocalMatrix) {
  SkBitmap src = Pattern(8, 8);
  SkBitmap moved = Apply(src,
                         SkImageFilters::Compose(SkImageFilters::Offset(2, 0, nullptr),
                                                 SkImageFilters::Offset(0, 3, nullptr)),
                         16, 16);
  // The inner filter moves the image down 3 and the outer one then moves it right 2, so source
  // pixel (x, y) lands at (x + 2, y + 3).
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(*moved.getAddr32(x + 2, y + 3), *src.getAddr32(x, y));
  }
  EXPECT_EQ(*moved.getAddr32(1, 3), 0u);
  // The local matrix scales parameters: an offset of 2 becomes 6.
  SkBitmap scaled =
      Apply(src, SkImageFilters::Offset(2, 0, nullptr)->makeWithLocalMatrix(SkMatrix::Scale(3, 3)),
            16, 16);
  EXPECT_EQ(*scaled.getAddr32(6, 0), *src.getAddr32(0, 0));
  // So does the canvas matrix, in device space.
  SkBitmap translated = Apply(src, SkImageFilters::Offset(1, 1, nullptr), 16, 16, 0, 0,
                              SkMatrix::Scale(1, 1).postTranslate(4, 0));
  // The translation draws the image at (4, 0) and the unit scale leaves the offset at (1, 1),
  // which brings the first source pixel to (5, 1).
  EXPECT_EQ(*translated.getAddr32(5, 1), *src.getAddr32(0, 0));
}

TEST(SkImageFilterTest, ColorFilterWithCrop) {
  // Five coefficients per output channel. The first three rows are equal, so red, green and blue
  // come out the same, and the fourth passes alpha through.
  const float grey[20] = {0.2126f, 0.7152f, 0.0722f, 0, 0, 0.2126f, 0.7152f, 0.0722f, 0, 0,
                          0.2126f, 0.7152f, 0.0722f, 0, 0, 0,       0,       0,       1, 0};
  SkBitmap src = Solid(8, 8, Pm(255, 255, 0, 0));
  SkRect crop = SkRect::MakeWH(4, 8);
  SkBitmap out =
      Apply(src, SkImageFilters::ColorFilter(SkColorFilters::Matrix(grey), nullptr, crop), 8, 8);
  // Pure red keeps only the first weight: 0.2126 * 255 = 54.2, so 54 in all three colours.
  uint32_t expected = uint32_t(std::lround(0.2126 * 255));
  EXPECT_EQ(*out.getAddr32(0, 0), Pm(255, expected, expected, expected));
  // The crop covers columns 0 to 3. Column 4 is left transparent; the unfiltered source does not
  // show there.
  EXPECT_EQ(*out.getAddr32(4, 0), 0u);
}

TEST(SkImageFilterTest, DropShadowIsTheTintedAlphaUnderTheInput) {
  // A half-transparent white square; shadow in opaque blue, unblurred, moved by (3, 2).
  SkBitmap src = Solid(4, 4, Pm(128, 128, 128, 128));
  // The input covers (2, 2) to (5, 5) and the shadow (5, 4) to (8, 7), so they share only column
  // 5, rows 4 and 5.
  SkBitmap out =
      Apply(src, SkImageFilters::DropShadow(3, 2, 0, 0, SK_ColorBLUE, nullptr), 12, 12, 2, 2);
  EXPECT_EQ(*out.getAddr32(8, 6), Pm(128, 0, 0, 128));      // shadow alone
  EXPECT_EQ(*out.getAddr32(2, 2), Pm(128, 128, 128, 128));  // input alone
  // Both: input over shadow.
  uint32_t both = *out.getAddr32(5, 4);
  // Source-over keeps 127 / 255 of what lies beneath: 128 + 63.75 = 191.75. Blue gets the same
  // sum, since the shadow's premultiplied blue is also 128, while red comes from the input alone.
  // The tolerance allows for rounding.
  EXPECT_NEAR(FilterChannel(both, 3), 128 + 128 * 127 / 255.0, 1);
  EXPECT_NEAR(FilterChannel(both, 0), 128 + 128 * 127 / 255.0, 1);
  EXPECT_NEAR(FilterChannel(both, 2), 128, 1);
}

TEST(SkImageFilterTest, MagnifierAndAlphaThreshold) {
  SkBitmap src = Pattern(16, 16);
  SkBitmap zoomed =
      Apply(src, SkImageFilters::Magnifier(SkRect::MakeWH(16, 16), 2, 0, nullptr), 16, 16);
  // Pixel centre 12.5 maps to 8 + 4.5 / 2 = 10.25: source pixel 10.
  EXPECT_EQ(*zoomed.getAddr32(12, 12), *src.getAddr32(10, 10));
  // Pixel centre 8.5 maps to 8 + 0.5 / 2 = 8.25, which is still source pixel 8.
  EXPECT_EQ(*zoomed.getAddr32(8, 8), *src.getAddr32(8, 8));

  SkBitmap half = Solid(8, 8, Pm(128, 64, 64, 64));
  SkBitmap out = Apply(
      half, SkImageFilters::AlphaThreshold({SkRect::MakeWH(4, 8)}, 0.8f, 0.2f, nullptr), 8, 8);
  // Inside the region alpha 128 is below 0.8 * 255 = 204 and is raised to it. Colour follows in
  // proportion: 64 * 204 / 128 = 102.
  EXPECT_EQ(FilterChannel(*out.getAddr32(0, 0), 3), 204u);
  EXPECT_EQ(FilterChannel(*out.getAddr32(0, 0), 0), 102u);
  // Column 6 is outside the region, where alpha is lowered to 0.2 * 255 = 51.
  EXPECT_EQ(FilterChannel(*out.getAddr32(6, 0), 3), 51u);
}

// Forward asks which pixels an input rectangle can affect; reverse asks which input pixels are
// needed to make an output rectangle.
TEST(SkImageFilterTest, FilterBoundsBothWays) {
  const SkIRect rect = SkIRect::MakeLTRB(10, 10, 20, 20);
  auto blur = SkImageFilters::Blur(2, 2, nullptr);
  SkIRect grown = blur->filterBounds(rect, SkMatrix::I(), SkImageFilter::kForward_MapDirection);
  EXPECT_LT(grown.fLeft, 5);
  // Growth must be equal left and right. The rectangle starts at 10 on both axes, so equal top and
  // left edges then mean equal growth vertically.
  EXPECT_EQ(10 - grown.fLeft, grown.fRight - 20);
  EXPECT_EQ(grown.fTop, grown.fLeft);
  auto offset = SkImageFilters::Offset(5, -3, nullptr);
  // Forward adds the offset, 10 + 5 and 10 - 3; reverse subtracts it, giving 5 and 13.
  EXPECT_EQ(offset->filterBounds(rect, SkMatrix::I(), SkImageFilter::kForward_MapDirection),
            SkIRect::MakeLTRB(15, 7, 25, 17));
  EXPECT_EQ(offset->filterBounds(rect, SkMatrix::I(), SkImageFilter::kReverse_MapDirection),
            SkIRect::MakeLTRB(5, 13, 15, 23));
  auto shadow = SkImageFilters::DropShadow(5, 0, 0, 0, SK_ColorBLACK, nullptr);
  // The input spans 10 to 20 and its shadow 15 to 25; the bounds take in both.
  EXPECT_EQ(shadow->filterBounds(rect, SkMatrix::I(), SkImageFilter::kForward_MapDirection),
            SkIRect::MakeLTRB(10, 10, 25, 20));
  auto cropped = SkImageFilters::Offset(0, 0, nullptr, SkRect::MakeLTRB(0, 0, 15, 15));
  EXPECT_EQ(cropped->filterBounds(rect, SkMatrix::I(), SkImageFilter::kForward_MapDirection),
            SkIRect::MakeLTRB(10, 10, 15, 15));
  // A zoom shows, inside its lens, what lies towards the lens's centre: at twice the size, what
  // shows at the lens's edge lies halfway in. Outside the lens it reads what it shows.
  auto zoom = SkImageFilters::Magnifier(SkRect::MakeWH(40, 40), 2, 0, nullptr);
  // The lens centre is 20, so the left edge at 30 reads 20 + 10 / 2 = 25. From 40 on the output is
  // outside the lens and reads itself, which keeps the right edge at 50.
  EXPECT_EQ(zoom->filterBounds(SkIRect::MakeLTRB(30, 30, 50, 50), SkMatrix::I(),
                               SkImageFilter::kReverse_MapDirection),
            SkIRect::MakeLTRB(25, 25, 50, 50));
  // The translation moves the lens centre to (25, 20). The right edge at 20 reads 25 - 5 / 2 =
  // 22.5, rounded out to 23, and the bounds also keep the output rectangle itself.
  EXPECT_EQ(
      zoom->filterBounds(rect, SkMatrix::Translate(5, 0), SkImageFilter::kReverse_MapDirection),
      SkIRect::MakeLTRB(10, 10, 23, 20));
  EXPECT_EQ(zoom->filterBounds(SkIRect::MakeLTRB(50, 0, 60, 10), SkMatrix::I(),
                               SkImageFilter::kReverse_MapDirection),
            SkIRect::MakeLTRB(50, 0, 60, 10));
}

TEST(SkImageFilterTest, ColourFilterNodes) {
  // The first row ignores its input and sets red to the constant 1; the others pass green, blue
  // and alpha through.
  const float m[20] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  sk_sp<SkColorFilter> matrix = SkColorFilters::Matrix(m);
  sk_sp<SkColorFilter> blend = SkColorFilters::Blend(SK_ColorRED, SkBlendMode::kDstIn);
  auto chain = SkImageFilters::ColorFilter(matrix, SkImageFilters::ColorFilter(blend, nullptr));
  sk_sp<SkColorFilter> as_one;
  // Two colour filters in a row fold into one, with the inner `blend` applied before `matrix`.
  ASSERT_TRUE(chain->asAColorFilter(&as_one));
  EXPECT_EQ(as_one->filterColor(SK_ColorBLACK),
            SkColorFilters::Compose(matrix, blend)->filterColor(SK_ColorBLACK));

  auto over_blur = SkImageFilters::ColorFilter(matrix, SkImageFilters::Blur(2, 2, nullptr));
  // A blur mixes neighbouring pixels, so the graph as a whole is no function of a single colour.
  // Its top node still is one and gives back its own filter, matrix included.
  EXPECT_FALSE(over_blur->asAColorFilter(&as_one));
  sk_sp<SkColorFilter> node;
  ASSERT_TRUE(over_blur->isColorFilterNode(&node));
  float back[20];
  EXPECT_TRUE(node->asAColorMatrix(back));
  EXPECT_FALSE(over_blur->getInput(0)->isColorFilterNode(&node));
  // A crop depends on position, which a colour filter cannot express, so a cropped node is not
  // reported as one.
  EXPECT_FALSE(
      SkImageFilters::ColorFilter(matrix, nullptr, SkRect::MakeWH(4, 4))->asAColorFilter(&as_one));
}

// Parameters from a client: each gives no filter or a clamped one, and drawing with it ends.
TEST(SkImageFilterTest, BadParameters) {
  const float kNan = NAN;
  const float kInf = INFINITY;
  EXPECT_FALSE(SkImageFilters::Blur(kNan, 1, nullptr));
  EXPECT_FALSE(SkImageFilters::Blur(1, kInf, nullptr));
  EXPECT_FALSE(SkImageFilters::Blur(-1, 1, nullptr));
  // A value outside the tile modes, as a cast from untyped input can produce.
  EXPECT_FALSE(SkImageFilters::Blur(1, 1, static_cast<SkTileMode>(7), nullptr));
  EXPECT_FALSE(SkImageFilters::Offset(kNan, 0, nullptr));
  EXPECT_FALSE(SkImageFilters::DropShadow(0, 0, kInf, 1, SK_ColorBLACK, nullptr));
  EXPECT_FALSE(SkImageFilters::Magnifier(SkRect::MakeWH(4, 4), 0, 0, nullptr));
  EXPECT_FALSE(SkImageFilters::Magnifier(SkRect::MakeWH(4, 4), kNan, 0, nullptr));
  EXPECT_FALSE(SkImageFilters::Magnifier(SkRect::MakeLTRB(0, 0, kInf, 4), 2, 0, nullptr));
  EXPECT_FALSE(
      SkImageFilters::AlphaThreshold({SkRect::MakeLTRB(0, 0, kNan, 1)}, 0.5f, 0.5f, nullptr));

  SkBitmap src = Pattern(8, 8);
  // These are extreme but accepted: the factories must return a filter, and the loop below only
  // requires that drawing with it finishes.
  const sk_sp<SkImageFilter> drawable[] = {
      SkImageFilters::Blur(1e9f, 1e9f, nullptr),
      SkImageFilters::Blur(1e9f, 0, SkTileMode::kMirror, nullptr),
      SkImageFilters::Offset(1e30f, -1e30f, nullptr),
      SkImageFilters::DropShadow(1e20f, 3, 1e9f, 2, SK_ColorBLACK, nullptr),
      SkImageFilters::Offset(3, 3, nullptr)->makeWithLocalMatrix(SkMatrix::Scale(1e30f, 1e30f)),
      // Sample points pushed to infinity (a tiny zoom) and to NaN (a lens as wide as floats go).
      SkImageFilters::Magnifier(SkRect::MakeWH(16, 16), 1e-38f, 0, nullptr),
      SkImageFilters::Magnifier(SkRect::MakeLTRB(-3e38f, -3e38f, 3e38f, 3e38f), 2, 1e38f, nullptr),
      SkImageFilters::AlphaThreshold({SkRect::MakeWH(4, 4)}, 1e30f, -1e30f, nullptr),
  };
  for (const auto& filter : drawable) {
    ASSERT_TRUE(filter);
    Apply(src, filter, 16, 16);
  }
  // A graph that would allocate more than its budget produces nothing past it.
  skia_raster::FilterImage source{Pattern(64, 64), {0, 0}};
  // Enough for one 64 x 64 result with 10 pixels to spare, so the second of two nested blurs
  // cannot get its own, and the whole graph comes out empty.
  int64_t budget = 64 * 64 + 10;
  auto two_blurs = SkImageFilters::Blur(1, 1, SkImageFilters::Blur(1, 1, nullptr));
  skia_raster::FilterContext context{SkMatrix::I(), SkIRect::MakeWH(64, 64), &source, &budget};
  EXPECT_TRUE(two_blurs->Filter(context).empty());
  // The context was given the budget's address, so the new amount applies to the next run. It has
  // room for two 70 x 70 images, that is 64 pixels plus 3 on each side.
  budget = 2 * (70 * 70);
  EXPECT_FALSE(two_blurs->Filter(context).empty());

  // Moved out of sight entirely: nothing is drawn.
  SkBitmap far = Apply(src, SkImageFilters::Offset(1e30f, 0, nullptr), 16, 16);
  EXPECT_EQ(*far.getAddr32(0, 0), 0u);
}

}  // namespace
