/*
 * Pins down the plain value types: colours, blend coefficients, enum numbers, image sizes, colour
 * spaces, rounded rectangles and YUVA planes. The tests are independent of one another and
 * concentrate on edges, such as NaN, negative sizes, sums that overflow and odd dimensions, where
 * the expected results are exact.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include "gtest/gtest.h"
#include "platform/skia/sk_blend_mode.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_color_space.h"
#include "platform/skia/sk_image_info.h"
#include "platform/skia/sk_rrect.h"
#include "platform/skia/sk_yuva_info.h"

namespace {

TEST(SkValuesTest, ColorRoundTripsThroughFloats) {
  for (SkColor c : {0x00000000u, 0xFF102030u, 0x80FF7F01u, 0xFFFFFFFFu}) {
    EXPECT_EQ(SkColor4f::FromColor(c).toSkColor(), c);
  }
  // Channels are clamped before scaling: 2 becomes 1 and gives FF, -1 and NaN give 00, and alpha
  // 0.5 * 255 = 127.5 rounds up to 80 hex.
  EXPECT_EQ((SkColor4f{2, -1, NAN, 0.5f}.toSkColor()), 0x80FF0000u);
  // Alpha is 128, so red 255 becomes 128 (80 hex) and green 64 * 128 / 255 rounds to 32 (20 hex).
  EXPECT_EQ(SkPreMultiplyColor(0x80FF4000u), 0x80802000u);
}

TEST(SkValuesTest, BlendCoefficientsOfTheCoefficientModes) {
  SkBlendModeCoeff src;
  SkBlendModeCoeff dst;
  ASSERT_TRUE(SkBlendMode_AsCoeff(SkBlendMode::kSrcOver, &src, &dst));
  EXPECT_EQ(src, SkBlendModeCoeff::kOne);
  EXPECT_EQ(dst, SkBlendModeCoeff::kISA);
  ASSERT_TRUE(SkBlendMode_AsCoeff(SkBlendMode::kDstATop, &src, &dst));
  EXPECT_EQ(src, SkBlendModeCoeff::kIDA);
  EXPECT_EQ(dst, SkBlendModeCoeff::kSA);
  ASSERT_TRUE(SkBlendMode_AsCoeff(SkBlendMode::kScreen, &src, &dst));
  EXPECT_EQ(dst, SkBlendModeCoeff::kISC);
  // Overlay cannot be expressed as a pair of coefficients. The next check uses 29, one past the
  // last mode, and shows that null outputs are accepted when the mode is refused.
  EXPECT_FALSE(SkBlendMode_AsCoeff(SkBlendMode::kOverlay, &src, &dst));
  EXPECT_FALSE(SkBlendMode_AsCoeff(static_cast<SkBlendMode>(29), nullptr, nullptr));
  EXPECT_EQ(static_cast<int>(SkBlendMode::kLastMode), 28);
}

// Renumbering one of these enumerators, for instance by inserting a value before it, fails here.
TEST(SkValuesTest, EnumNumbersAreFixed) {
  EXPECT_EQ(kAlpha_8_SkColorType, 1);
  EXPECT_EQ(kRGBA_8888_SkColorType, 4);
  EXPECT_EQ(kBGRA_8888_SkColorType, 6);
  EXPECT_EQ(kRGBA_F16_SkColorType, 13);
  EXPECT_EQ(kR8G8_unorm_SkColorType, 15);
  EXPECT_EQ(kUnpremul_SkAlphaType, 3);
  EXPECT_EQ(kRec709_Limited_SkYUVColorSpace, 3);
  EXPECT_EQ(kIdentity_SkYUVColorSpace, 10);
  EXPECT_EQ(static_cast<int>(SkYUVAInfo::PlaneConfig::kY_UV), 3);
  EXPECT_EQ(static_cast<int>(SkYUVAInfo::Subsampling::k420), 3);
}

// The last row counts only its pixels, not its padding: 3 rows of 10 four-byte pixels at 64 bytes
// per row take 2 * 64 + 40 = 168. Empty or negative sizes give 0, and a total that does not fit
// gives SIZE_MAX.
TEST(SkValuesTest, ByteSizeNeverWraps) {
  struct Case {
    int width;
    int height;
    SkColorType type;
    size_t row_bytes;
    size_t expected;
  } cases[] = {
      {10, 3, kN32_SkColorType, 40, 120},
      {10, 3, kN32_SkColorType, 64, 168},
      {10, 3, kRGBA_F16_SkColorType, 80, 240},
      {0, 3, kN32_SkColorType, 0, 0},
      {-5, 3, kN32_SkColorType, 40, 0},
      {3, -5, kN32_SkColorType, 40, 0},
      {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), kRGBA_F32_SkColorType,
       SIZE_MAX / 2, SIZE_MAX},
      {1, 3, kN32_SkColorType, SIZE_MAX, SIZE_MAX},
  };
  for (const Case& c : cases) {
    SkImageInfo info = SkImageInfo::Make(c.width, c.height, c.type, kPremul_SkAlphaType);
    EXPECT_EQ(info.computeByteSize(c.row_bytes), c.expected) << c.width << "x" << c.height;
  }
  SkImageInfo wide = SkImageInfo::MakeN32Premul(std::numeric_limits<int>::max(), 1);
  // The row needs 4 * (2^31 - 1) bytes, too many for an int, so the narrow form reports 0 while
  // the 64-bit form keeps the true value.
  EXPECT_EQ(wide.minRowBytes(), 0u);
  EXPECT_EQ(wide.minRowBytes64(), uint64_t{std::numeric_limits<int>::max()} * 4);
  SkImageInfo info = SkImageInfo::MakeN32Premul(10, 2);
  // Ten pixels need 40 bytes. 39 is too short, and 42 is long enough but not a multiple of the
  // 4-byte pixel.
  EXPECT_TRUE(info.validRowBytes(40));
  EXPECT_FALSE(info.validRowBytes(39));
  EXPECT_FALSE(info.validRowBytes(42));
  EXPECT_EQ(info.shiftPerPixel(), 2);
}

// Two null colour spaces are equal, but null is not equal to sRGB, and image infos follow the same
// rule.
TEST(SkValuesTest, ColorSpaceEquality) {
  EXPECT_TRUE(SkColorSpace::Equals(SkColorSpace::MakeSRGB().get(), SkColorSpace::MakeSRGB().get()));
  EXPECT_TRUE(SkColorSpace::Equals(nullptr, nullptr));
  EXPECT_FALSE(SkColorSpace::Equals(SkColorSpace::MakeSRGB().get(), nullptr));
  EXPECT_TRUE(SkColorSpace::MakeSRGB()->isSRGB());
  EXPECT_EQ(SkImageInfo::MakeN32Premul(1, 1, SkColorSpace::MakeSRGB()),
            SkImageInfo::MakeN32Premul(1, 1, SkColorSpace::MakeSRGB()));
  EXPECT_FALSE(SkImageInfo::MakeN32Premul(1, 1, SkColorSpace::MakeSRGB()) ==
               SkImageInfo::MakeN32Premul(1, 1));
}

TEST(SkValuesTest, RRectKeepsRadiiDrawable) {
  // Two x radii of 8 need 16 across a width of 10, so both radii are scaled by 10 / 16: 8 becomes
  // 5 and 4 becomes 2.5.
  SkRRect r = SkRRect::MakeRectXY(SkRect::MakeWH(10, 20), 8, 4);
  EXPECT_TRUE(r.isSimple());
  EXPECT_EQ(r.getSimpleRadii(), (SkVector{5, 2.5f}));  // scaled together so x radii meet
  EXPECT_TRUE(SkRRect::MakeRectXY(SkRect::MakeWH(10, 10), 5, 5).isOval());
  // A NaN radius gives square corners, while a NaN edge, in the next check, empties the whole
  // shape.
  EXPECT_TRUE(SkRRect::MakeRectXY(SkRect::MakeWH(10, 10), NAN, 5).isRect());
  EXPECT_TRUE(SkRRect::MakeRectXY(SkRect::MakeLTRB(0, 0, NAN, 5), 1, 1).isEmpty());
  EXPECT_TRUE(r.contains(5, 10));
  // Inside the bounding rectangle but outside the curve of the corner.
  EXPECT_FALSE(r.contains(0.2f, 0.2f));
}

TEST(SkValuesTest, RectRoundingSaturatesAndRejectsNaN) {
  // Left and top round down, right and bottom round up, so the result covers the whole source.
  EXPECT_EQ(SkRect::MakeLTRB(0.4f, 0.6f, 2.5f, 3.2f).roundOut(), SkIRect::MakeLTRB(0, 0, 3, 4));
  EXPECT_EQ(SkRect::MakeLTRB(-1e20f, 0, 1e20f, 1).roundOut(),
            SkIRect::MakeLTRB(std::numeric_limits<int32_t>::min(), 0,
                              std::numeric_limits<int32_t>::max(), 1));
  EXPECT_TRUE(SkRect::MakeLTRB(NAN, 0, 1, 1).roundOut().isEmpty());
  EXPECT_TRUE(SkRect::MakeLTRB(NAN, 0, 1, 1).isEmpty());
  // The width would be 2^32 - 1, which an int32_t cannot hold, so the rectangle counts as empty.
  EXPECT_TRUE(SkIRect::MakeLTRB(std::numeric_limits<int32_t>::min(), 0,
                                std::numeric_limits<int32_t>::max(), 1)
                  .isEmpty());
}

TEST(SkValuesTest, YUVAPlaneDimensions) {
  SkYUVAInfo info({5, 3}, SkYUVAInfo::PlaneConfig::kY_UV, SkYUVAInfo::Subsampling::k420,
                  kRec709_Limited_SkYUVColorSpace);
  SkISize planes[SkYUVAInfo::kMaxPlanes];
  ASSERT_EQ(info.planeDimensions(planes), 2);
  EXPECT_EQ(planes[0], (SkISize{5, 3}));
  // Odd sizes round up: (5 + 1) / 2 = 3 and (3 + 1) / 2 = 2.
  EXPECT_EQ(planes[1], (SkISize{3, 2}));
  SkYUVAInfo with_alpha({5, 3}, SkYUVAInfo::PlaneConfig::kY_U_V_A, SkYUVAInfo::Subsampling::k422,
                        kIdentity_SkYUVColorSpace);
  ASSERT_EQ(with_alpha.planeDimensions(planes), 4);
  // 4:2:2 halves only the width, so chroma is 3x3, while the alpha plane keeps the full 5x3.
  EXPECT_EQ(planes[1], (SkISize{3, 3}));
  EXPECT_EQ(planes[3], (SkISize{5, 3}));
  EXPECT_FALSE(SkYUVAInfo({0, 3}, SkYUVAInfo::PlaneConfig::kY_UV, SkYUVAInfo::Subsampling::k420,
                          kIdentity_SkYUVColorSpace)
                   .isValid());
}

}  // namespace
