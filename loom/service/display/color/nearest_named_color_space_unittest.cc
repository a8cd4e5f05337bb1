/*
 * Checks the replacement of custom primaries and curves by named ones, and the test for what
 * counts as named. One table pairs slightly disturbed spaces with the named space each must
 * become, and runs both functions on every row. A second list holds spaces that must count as
 * named without any replacement, followed by two that must not.
 */
#include "loom/service/display/color/nearest_named_color_space.h"

#include <cmath>
#include <limits>

#include "gtest/gtest.h"
#include "platform/gfx/color_primaries.h"

namespace loom {
namespace {

using PrimaryID = gfx::ColorSpace::PrimaryID;
using TransferID = gfx::ColorSpace::TransferID;
using MatrixID = gfx::ColorSpace::MatrixID;
using RangeID = gfx::ColorSpace::RangeID;

// The standard primaries `id` as custom ones, their first entry moved by `by`.
gfx::ColorSpace::PrimaryMatrix Moved(PrimaryID id, float by) {
  // Dereferenced without a check, so `id` must be one that has a standard matrix.
  const gfx::ColorMatrix3 standard = *gfx::StandardPrimariesToXYZD50(id);
  gfx::ColorSpace::PrimaryMatrix matrix;
  for (size_t i = 0; i < matrix.size(); ++i) matrix[i] = static_cast<float>(standard[i]);
  // Moving one entry by 1e-3 leaves a squared distance of about 1e-6 to the original primaries,
  // while a NaN here makes the distance to every candidate NaN.
  matrix[0] += by;
  return matrix;
}

gfx::ColorSpace::TransferParams Gamma(float g) { return {g, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f}; }

TEST(NearestNamedColorSpaceTest, CustomPartsBecomeTheNearestNamedOnes) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  // Only the primaries are custom here, so the transfer must pass through untouched along with the
  // matrix and range.
  const gfx::ColorSpace kVideo(PrimaryID::kCustom, TransferID::kBT709, MatrixID::kBT709,
                               RangeID::kLimited, Moved(PrimaryID::kBT2020, 1e-3f), {});
  // Against the linear curve the error is 0.02x, whose squares sum to about 0.0013 over the eight
  // samples. Against sRGB the sample at 0.5 alone adds about 0.088 (0.51 against 0.214), so
  // kLinearHDR wins.
  const gfx::ColorSpace kScaledLinearHDR(PrimaryID::kBT709, TransferID::kCustomHDR, MatrixID::kRGB,
                                         RangeID::kFull, {}, {1.f, 1.02f, 0.f, 0.f, 0.f, 0.f, 0.f});
  struct Case {
    const char* name;
    gfx::ColorSpace space;
    gfx::ColorSpace nearest;
  };
  // In the row without numbers no candidate ever beats the starting distance, so the expected
  // result is the pair of defaults, kBT709 and kSRGB.
  const Case kCases[] = {
      {"near Display-P3",
       gfx::ColorSpace::CreateCustom(Moved(PrimaryID::kSMPTEST432_1, 1e-3f), TransferID::kSRGB),
       gfx::ColorSpace(PrimaryID::kSMPTEST432_1, TransferID::kSRGB)},
      {"near sRGB with a curve near gamma 2.2",
       gfx::ColorSpace::CreateCustom(Moved(PrimaryID::kBT709, -1e-3f), Gamma(2.21f)),
       gfx::ColorSpace(PrimaryID::kBT709, TransferID::kGamma22)},
      {"near BT.2020 with a curve near sRGB's",
       gfx::ColorSpace::CreateCustom(
           Moved(PrimaryID::kBT2020, 1e-3f),
           {2.39f, 1.f / 1.055f, 0.055f / 1.055f, 1.f / 12.92f, 0.04045f, 0.f, 0.f}),
       gfx::ColorSpace(PrimaryID::kBT2020, TransferID::kSRGB)},
      {"YUV keeps its matrix and range", kVideo,
       gfx::ColorSpace(PrimaryID::kBT2020, TransferID::kBT709, MatrixID::kBT709,
                       RangeID::kLimited)},
      {"an HDR curve among HDR curves", kScaledLinearHDR,
       gfx::ColorSpace(PrimaryID::kBT709, TransferID::kLinearHDR)},
      {"not a number anywhere",
       gfx::ColorSpace::CreateCustom(Moved(PrimaryID::kBT709, kNaN), Gamma(kNaN)),
       gfx::ColorSpace(PrimaryID::kBT709, TransferID::kSRGB)},
      {"named", gfx::ColorSpace::CreateREC709(), gfx::ColorSpace::CreateREC709()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NearestNamedColorSpace(c.space), c.nearest);
    // A space equals its expected result only in the last row; the others have a custom part and
    // so must not count as named.
    EXPECT_EQ(IsNamedColorSpace(c.space), c.space == c.nearest);
  }
}

// What pages and videos are tagged with is named, however it is combined; scRGB too, though the
// display's white level turns its curve into a custom one.
TEST(NearestNamedColorSpaceTest, TheStandardSpacesAreNamed) {
  // The default-constructed space belongs here because the check looks only for custom ids, not
  // for a space that is otherwise usable.
  const gfx::ColorSpace kNamed[] = {
      gfx::ColorSpace::CreateSRGB(),
      gfx::ColorSpace(PrimaryID::kSMPTEST432_1, TransferID::kSRGB),
      gfx::ColorSpace::CreateREC709(),
      gfx::ColorSpace(PrimaryID::kBT2020, TransferID::kBT2020_10, MatrixID::kBT2020_NCL,
                      RangeID::kLimited),
      gfx::ColorSpace::CreateHDR10(),
      gfx::ColorSpace::CreateHLG(),
      gfx::ColorSpace::CreateExtendedSRGB(),
      gfx::ColorSpace::CreateSCRGBLinear(),
      gfx::ColorSpace(),
  };
  for (const gfx::ColorSpace& space : kNamed) {
    SCOPED_TRACE(space.ToString());
    EXPECT_TRUE(IsNamedColorSpace(space));
  }
  EXPECT_FALSE(IsNamedColorSpace(gfx::ColorSpace::CreateSCRGBLinear().GetWithSDRWhiteLevel(100)));
  // The transfer id alone decides: standard primaries do not make up for it, and no curve
  // parameters are given.
  EXPECT_FALSE(IsNamedColorSpace(gfx::ColorSpace(PrimaryID::kBT709, TransferID::kPiecewiseHDR)));
}

}  // namespace
}  // namespace loom
