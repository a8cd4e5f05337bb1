#include "platform/skia/sk_color_filter.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace {

// Saturation 0: luminance in every channel, as grey.
constexpr float kGrey[20] = {0.2126f, 0.7152f, 0.0722f, 0, 0,  //
                             0.2126f, 0.7152f, 0.0722f, 0, 0,  //
                             0.2126f, 0.7152f, 0.0722f, 0, 0,  //
                             0,       0,       0,       1, 0};

TEST(SkColorFilterTest, MatrixWorksOnUnpremultipliedColourAndClamps) {
  // Offset 0.5 on red and doubling green: a half-transparent colour must be unpremultiplied
  // first, or the offset would be applied to a colour half as bright.
  const float m[20] = {1, 0, 0, 0, 0.5f,  //
                       0, 2, 0, 0, 0,     //
                       0, 0, 1, 0, 0,     //
                       0, 0, 0, 1, 0};
  sk_sp<SkColorFilter> filter = SkColorFilters::Matrix(m);
  ASSERT_TRUE(filter);
  SkColor4f out = filter->filterColor4f({0.25f, 0.75f, 0.5f, 0.5f}, nullptr, nullptr);
  EXPECT_NEAR(out.fR, 0.75f, 1e-6);
  EXPECT_NEAR(out.fG, 1.0f, 1e-6);  // 1.5 clamped
  EXPECT_NEAR(out.fB, 0.5f, 1e-6);
  EXPECT_NEAR(out.fA, 0.5f, 1e-6);

  // The same on premultiplied pixels: (a 128, r 32, g 96, b 64) is unpremultiplied red 0.25.
  uint32_t pixel = (128u << 24) | (32u << 16) | (96u << 8) | 64u;
  filter->FilterRow(&pixel, 1);
  EXPECT_EQ(pixel >> 24, 128u);
  EXPECT_NEAR(double((pixel >> 16) & 0xFF), 0.75 * 128, 1);
  EXPECT_NEAR(double((pixel >> 8) & 0xFF), 128, 1);

  float back[20];
  EXPECT_TRUE(filter->asAColorMatrix(back));
  EXPECT_EQ(back[4], 0.5f);
  EXPECT_FALSE(SkColorFilters::Blend(SK_ColorRED, SkBlendMode::kDstIn)->asAColorMatrix(back));
}

TEST(SkColorFilterTest, BlendUsesTheColourAsSource) {
  // kDstIn keeps the filtered colour scaled by the constant's alpha (an opacity filter).
  sk_sp<SkColorFilter> opacity = SkColorFilters::Blend(SkColorSetARGB(128, 255, 255, 255), SkBlendMode::kDstIn);
  SkColor4f out = opacity->filterColor4f({1, 0.5f, 0, 1}, nullptr, nullptr);
  EXPECT_NEAR(out.fA, 128 / 255.0f, 1e-6);
  EXPECT_NEAR(out.fG, 0.5f, 1e-5);
  // kDstOver puts the constant under the colour: a transparent colour becomes the constant.
  sk_sp<SkColorFilter> background = SkColorFilters::Blend(SK_ColorBLUE, SkBlendMode::kDstOver);
  EXPECT_EQ(background->filterColor(SK_ColorTRANSPARENT), SK_ColorBLUE);
  EXPECT_EQ(background->filterColor(SK_ColorRED), SK_ColorRED);
  EXPECT_TRUE(background->affectsTransparentBlack());
  EXPECT_FALSE(opacity->affectsTransparentBlack());
}

TEST(SkColorFilterTest, ComposeAppliesInnerFirst) {
  sk_sp<SkColorFilter> grey = SkColorFilters::Matrix(kGrey);
  sk_sp<SkColorFilter> background = SkColorFilters::Blend(SK_ColorRED, SkBlendMode::kDstOver);
  // Grey after background: red turns grey. Background after grey: transparent stays red.
  SkColor grey_of_red = SkColorFilters::Compose(grey, background)->filterColor(SK_ColorTRANSPARENT);
  EXPECT_EQ(SkColorGetR(grey_of_red), SkColorGetG(grey_of_red));
  EXPECT_EQ(grey->makeComposed(background)->filterColor(SK_ColorTRANSPARENT), grey_of_red);
  EXPECT_EQ(background->makeComposed(grey)->filterColor(SK_ColorTRANSPARENT), SK_ColorRED);
  EXPECT_EQ(SkColorFilters::Compose(nullptr, grey), grey);
}

TEST(SkColorFilterTest, NonFiniteParametersMakeNoFilter) {
  float m[20] = {};
  m[7] = NAN;
  EXPECT_FALSE(SkColorFilters::Matrix(m));
  m[7] = INFINITY;
  EXPECT_FALSE(SkColorFilters::Matrix(m));
  EXPECT_FALSE(SkColorFilters::Blend(SkColor4f{NAN, 0, 0, 1}, SkBlendMode::kSrc));
  EXPECT_FALSE(SkColorFilters::Blend(SK_ColorRED, static_cast<SkBlendMode>(29)));
}

// Rows are filtered eight pixels at a time where the CPU allows and the rest one at a time: every
// pixel must come out as the one-at-a-time filter makes it, whatever its bytes (alpha 0, channels
// above alpha) and whatever the matrix (sums that overflow included).
TEST(SkColorFilterTest, ARowIsFilteredAsEachPixelAlone) {
  constexpr float kInvert[20] = {-1, 0,  0,  0, 1,  //
                                 0,  -1, 0,  0, 1,  //
                                 0,  0,  -1, 0, 1,  //
                                 0,  0,  0,  1, 0};
  constexpr float kHuge[20] = {3e38f,  3e38f,  -3e38f, 0,     0,  //
                               0,      1,      0,      0,     0,  //
                               -3e38f, -3e38f, 0,      0,     1,  //
                               0,      0,      0,      3e38f, -1};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> entry(-3, 3);
  float mixed[20];
  for (float& e : mixed) e = entry(random);
  std::vector<uint32_t> pixels(1003);
  for (uint32_t& pixel : pixels) pixel = random();
  for (size_t i = 0; i < 256; ++i) {
    const uint32_t alpha = static_cast<uint32_t>(i);
    pixels[i] = (alpha << 24) | (pixels[i] & 0xFFFFFF & (alpha * 0x010101));
  }
  for (const float* matrix : {kGrey, kInvert, kHuge, static_cast<const float*>(mixed)}) {
    sk_sp<SkColorFilter> filter = SkColorFilters::Matrix(matrix);
    ASSERT_TRUE(filter);
    std::vector<uint32_t> row = pixels;
    std::vector<uint32_t> alone = pixels;
    filter->FilterRow(row.data(), static_cast<int>(row.size()));
    for (uint32_t& pixel : alone) filter->SkColorFilter::FilterRow(&pixel, 1);
    for (size_t i = 0; i < row.size(); ++i) {
      ASSERT_EQ(row[i], alone[i]) << "pixel " << i << " of " << std::hex << pixels[i];
    }
  }
}

}  // namespace
