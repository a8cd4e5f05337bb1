/*
 * Checks ToSkColorSpace against the drawing library and against the primaries that ColorTransform
 * uses. sRGB must come out as the library's own sRGB, gamuts must match reference matrices, and
 * transfer parameters must arrive in the right fields. The last test gathers spaces that must give
 * null. Gamuts computed from chromaticities are compared with a tolerance, while values that are
 * passed through are compared exactly.
 */
#include <limits>

#include "gtest/gtest.h"
#include "platform/gfx/color_primaries.h"
#include "platform/gfx/color_space.h"
#include "platform/skia/sk_color_space.h"

namespace gfx {
namespace {

using P = ColorSpace::PrimaryID;
using T = ColorSpace::TransferID;

// The two matrices come from separate derivations, so each of the nine elements may differ by up
// to 2e-3.
void ExpectGamutNear(const skcms_Matrix3x3& actual, const skcms_Matrix3x3& expected) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(actual.vals[i][j], expected.vals[i][j], 2e-3);
  }
}

TEST(ColorSpaceSkiaTest, SRGBIsTheDrawingLibrarysSRGB) {
  sk_sp<SkColorSpace> sk = ColorSpace::CreateSRGB().ToSkColorSpace();
  ASSERT_TRUE(sk);
  EXPECT_TRUE(sk->isSRGB());
  EXPECT_TRUE(SkColorSpace::Equals(sk.get(), SkColorSpace::MakeSRGB().get()));
  // The YUV matrix and range do not take part.
  EXPECT_TRUE(SkColorSpace::Equals(
      ColorSpace(P::kBT709, T::kSRGB, ColorSpace::MatrixID::kBT709, ColorSpace::RangeID::kLimited)
          .ToSkColorSpace()
          .get(),
      sk.get()));
}

TEST(ColorSpaceSkiaTest, LinearKeepsTheGamut) {
  sk_sp<SkColorSpace> sk = ColorSpace::CreateSRGBLinear().ToSkColorSpace();
  ASSERT_TRUE(sk);
  EXPECT_FALSE(sk->isSRGB());
  // Exact equality holds because GetGamut takes the BT.709 matrix from MakeSRGB itself.
  EXPECT_EQ(sk->toXYZD50(), SkColorSpace::MakeSRGB()->toXYZD50());
  // With g = 1, a = 1 and the rest 0 the function is y = x. The parentheses around the braced
  // value keep the macro from splitting it at its commas.
  EXPECT_EQ(sk->transferFn(), (skcms_TransferFunction{1, 1, 0, 0, 0, 0, 0}));
}

TEST(ColorSpaceSkiaTest, GamutsFromChromaticitiesMatchPublishedD50Matrices) {
  // Computed from the primaries' chromaticities; the references are the published D50-adapted
  // matrices of these standards.
  ExpectGamutNear(ColorSpace(P::kSMPTEST432_1, T::kSRGB).ToSkColorSpace()->toXYZD50(),
                  {{{0.515102f, 0.291965f, 0.157153f},
                    {0.241182f, 0.692236f, 0.0665819f},
                    {-0.00104941f, 0.0418818f, 0.784378f}}});
  ExpectGamutNear(ColorSpace(P::kBT2020, T::kLinear).ToSkColorSpace()->toXYZD50(),
                  {{{0.673459f, 0.165661f, 0.125100f},
                    {0.279033f, 0.675338f, 0.0456288f},
                    {-0.00193139f, 0.0299794f, 0.797162f}}});
  ExpectGamutNear(ColorSpace(P::kAdobeRGB, T::kGamma22).ToSkColorSpace()->toXYZD50(),
                  {{{0.60974f, 0.20528f, 0.14919f},
                    {0.31111f, 0.62567f, 0.06322f},
                    {0.01947f, 0.06087f, 0.74457f}}});
}

TEST(ColorSpaceSkiaTest, GamutsAgreeWithTheColorTransformsPrimaries) {
  // Skia and the GL renderer's colour conversion must see the same gamut for every standard.
  for (P id : {P::kBT709, P::kBT470M, P::kBT470BG, P::kSMPTE170M, P::kSMPTE240M, P::kFilm,
               P::kBT2020, P::kSMPTEST428_1, P::kSMPTEST431_2, P::kSMPTEST432_1, P::kAdobeRGB,
               P::kAppleGenericRGB, P::kWideGamutColorSpin}) {
    // For kBT709 this compares the library's own matrix with the computed one, as GetGamut does
    // not use StandardPrimariesToXYZD50 there. kXYZ_D50 and kCustom are left out of the list
    // because GetGamut answers them without that function too.
    sk_sp<SkColorSpace> sk = ColorSpace(id, T::kLinear).ToSkColorSpace();
    const std::optional<ColorMatrix3> expected = StandardPrimariesToXYZD50(id);
    ASSERT_TRUE(sk && expected) << static_cast<int>(id);
    const skcms_Matrix3x3 gamut = sk->toXYZD50();
    // Flat index to row and column: i = 5 is vals[1][2].
    for (int i = 0; i < 9; ++i)
      EXPECT_NEAR(gamut.vals[i / 3][i % 3], (*expected)[i], 1e-3) << static_cast<int>(id);
  }
}

TEST(ColorSpaceSkiaTest, TransferFunctions) {
  EXPECT_EQ(ColorSpace(P::kBT709, T::kGamma22).ToSkColorSpace()->transferFn(),
            (skcms_TransferFunction{2.2f, 1, 0, 0, 0, 0, 0}));
  skcms_TransferFunction rec709 = ColorSpace(P::kBT709, T::kBT709).ToSkColorSpace()->transferFn();
  EXPECT_FLOAT_EQ(rec709.g, 1 / 0.45f);
  EXPECT_FLOAT_EQ(rec709.c, 1 / 4.5f);
  EXPECT_FLOAT_EQ(rec709.d, 0.081f);
  // The seven values are all different, so a parameter that lands in the wrong field makes the
  // comparison fail.
  const ColorSpace::TransferParams params = {2.0f, 0.5f, 0.25f, 0.1f, 0.05f, 0.01f, 0.02f};
  const ColorSpace::PrimaryMatrix gamut = {0.5f, 0.3f, 0.2f, 0.2f, 0.7f, 0.1f, 0.0f, 0.1f, 0.7f};
  sk_sp<SkColorSpace> custom = ColorSpace::CreateCustom(gamut, params).ToSkColorSpace();
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->transferFn(),
            (skcms_TransferFunction{2.0f, 0.5f, 0.25f, 0.1f, 0.05f, 0.01f, 0.02f}));
  EXPECT_EQ(custom->toXYZD50().vals[1][1], 0.7f);
}

TEST(ColorSpaceSkiaTest, SpacesWithoutAParametricFormGiveNull) {
  // The gamut is usable here, so the NaN exponent alone has to cause the null result.
  const ColorSpace nan_params =
      ColorSpace::CreateCustom({0.5f, 0.3f, 0.2f, 0.2f, 0.7f, 0.1f, 0.0f, 0.1f, 0.7f},
                               {std::numeric_limits<float>::quiet_NaN(), 1, 0, 0, 0, 0, 0});
  // Empty braces give nine zeros, a matrix without an inverse, while the sRGB curve is a valid
  // one.
  const ColorSpace singular = ColorSpace::CreateCustom({}, T::kSRGB);
  // The list mixes reasons for null: no colour space at all, transfers that GetTransferFn has no
  // function for, and custom values that cannot be used.
  for (const ColorSpace& space : {ColorSpace(), ColorSpace::CreateHDR10(), ColorSpace::CreateHLG(),
                                  ColorSpace(P::kBT709, T::kLog),
                                  ColorSpace(P::kBT709, T::kPiecewiseHDR), nan_params, singular}) {
    EXPECT_FALSE(space.ToSkColorSpace()) << space.ToString();
  }
}

}  // namespace
}  // namespace gfx
