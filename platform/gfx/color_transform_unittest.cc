/*
 * Checks colour conversion through ColorTransform's public interface, with Make building a
 * transform and Apply running one colour through it. Two tables cover which pairs reduce to the
 * identity and which values known inputs must give; separate tests cover round trips, tone mapping
 * and the shader text. The numeric checks run on the CPU path, and the shader is only compared as
 * text, never compiled, so a change to a GLSL formula can pass here unnoticed.
 */
#include "platform/gfx/color_transform.h"

#include <cmath>
#include <memory>
#include <string>

#include "gtest/gtest.h"

namespace gfx {
namespace {

using PrimaryID = ColorSpace::PrimaryID;
using TransferID = ColorSpace::TransferID;
using MatrixID = ColorSpace::MatrixID;
using RangeID = ColorSpace::RangeID;
using TriStim = ColorTransform::TriStim;

// Default options leave tone mapping off and assume 8-bit samples, which is why the video cases
// below write their code values over 255.
std::unique_ptr<ColorTransform> Make(const ColorSpace& src, const ColorSpace& dst,
                                     ColorTransform::Options options = {}) {
  return ColorTransform::NewColorTransform(src, dst, options);
}

// Transform works in place, so the colour is taken by value and the caller's own stays as it was.
TriStim Apply(const ColorTransform& transform, TriStim color) {
  transform.Transform(&color, 1);
  return color;
}

// The RGB counterpart of CreateREC709: the video cases convert between the two so that only the
// YUV matrix and range affect the result.
const ColorSpace kBT709Video(PrimaryID::kBT709, TransferID::kBT709);
const ColorSpace kBT2020Linear(PrimaryID::kBT2020, TransferID::kLinear);
// Serves as the destination for cases whose results go past SDR white, such as 10000 / 203.
const ColorSpace kBT2020LinearHDR(PrimaryID::kBT2020, TransferID::kLinearHDR);

struct IdentityCase {
  // Becomes the suffix of the test's name, so it must be unique in its table and made of letters,
  // digits or underscores.
  const char* name;
  ColorSpace src;
  ColorSpace dst;
  bool identity;
};

class ColorTransformIdentityTest : public testing::TestWithParam<IdentityCase> {};

TEST_P(ColorTransformIdentityTest, IsIdentityOnlyWhenNothingChanges) {
  const IdentityCase& c = GetParam();
  std::unique_ptr<ColorTransform> transform = Make(c.src, c.dst);
  EXPECT_EQ(transform->IsIdentity(), c.identity);
  const TriStim color = Apply(*transform, TriStim(0.25f, 0.5f, 0.75f));
  if (c.identity) {
    // Exact equality is right here: without steps no arithmetic touches the colour.
    EXPECT_EQ(color, TriStim(0.25f, 0.5f, 0.75f));
  }
}

// Different spaces still count as the identity when nothing in the conversion changes, as with
// extended sRGB. BadCustomCurve has a = 0 and g = 0, which cannot be inverted, and expects colours
// to be left alone instead of divided by zero.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorTransformIdentityTest,
    testing::Values(
        IdentityCase{"Same", ColorSpace::CreateSRGB(), ColorSpace::CreateSRGB(), true},
        IdentityCase{"SameVideo", ColorSpace::CreateREC709(), ColorSpace::CreateREC709(), true},
        IdentityCase{"InvalidSource", ColorSpace(), ColorSpace::CreateSRGB(), true},
        IdentityCase{"InvalidDestination", ColorSpace::CreateSRGB(), ColorSpace(), true},
        IdentityCase{"ExtendedSRGBHasTheSameCurve", ColorSpace::CreateSRGB(),
                     ColorSpace::CreateExtendedSRGB(), true},
        IdentityCase{"ToLinear", ColorSpace::CreateSRGB(), ColorSpace::CreateSRGBLinear(), false},
        IdentityCase{"YUVToRGB", ColorSpace::CreateREC709(), kBT709Video, false},
        IdentityCase{"WiderPrimaries", ColorSpace::CreateSRGBLinear(), kBT2020Linear, false},
        IdentityCase{"BadCustomCurve",
                     ColorSpace::CreateCustom({0.4361f, 0.3851f, 0.1431f, 0.2225f, 0.7169f, 0.0606f,
                                               0.0139f, 0.0971f, 0.7141f},
                                              ColorSpace::TransferParams{0, 0, 0, 0, 0, 0, 0}),
                     ColorSpace::CreateSRGB(), true}),
    [](const testing::TestParamInfo<IdentityCase>& info) { return info.param.name; });

// `in` is encoded as `src` and `out` as `dst`; for YUV sources the three components are Y, U and
// V.
struct ValueCase {
  const char* name;
  ColorSpace src;
  ColorSpace dst;
  bool tone_map;
  TriStim in;
  TriStim out;
};

class ColorTransformValueTest : public testing::TestWithParam<ValueCase> {};

// PQ's 1.0 stands for 10000 nits, so with SDR white at 203 nits it must give about 49.26. HLG's
// 0.5 decodes to 0.25 / 3 and is divided by 0.26496256, the decoded value of 0.75, giving about
// 0.315.
TEST_P(ColorTransformValueTest, MatchesTheReferenceValue) {
  const ValueCase& c = GetParam();
  ColorTransform::Options options;
  options.tone_map_pq_and_hlg_to_dst = c.tone_map;
  const TriStim out = Apply(*Make(c.src, c.dst, options), c.in);
  // The tolerance is about a quarter of an 8-bit step, 1 / 255.
  EXPECT_NEAR(out.x(), c.out.x(), 1e-3f);
  EXPECT_NEAR(out.y(), c.out.y(), 1e-3f);
  EXPECT_NEAR(out.z(), c.out.z(), 1e-3f);
}

// Reference values from the standards' formulas, worked by hand.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorTransformValueTest,
    testing::Values(
        ValueCase{"SRGBToLinear", ColorSpace::CreateSRGB(), ColorSpace::CreateSRGBLinear(), false,
                  TriStim(0.5f, 0.04045f, 1.f), TriStim(0.214041f, 0.0031308f, 1.f)},
        ValueCase{"LinearToSRGBKeepsTheSignOfExtendedValues", ColorSpace::CreateSCRGBLinear(),
                  ColorSpace::CreateExtendedSRGB(), false, TriStim(0.214041f, -0.214041f, 2.f),
                  TriStim(0.5f, -0.5f, 1.353256f)},
        ValueCase{"LimitedVideoBlack", ColorSpace::CreateREC709(), kBT709Video, false,
                  TriStim(16 / 255.f, 128 / 255.f, 128 / 255.f), TriStim(0.f, 0.f, 0.f)},
        ValueCase{"LimitedVideoWhite", ColorSpace::CreateREC709(), kBT709Video, false,
                  TriStim(235 / 255.f, 128 / 255.f, 128 / 255.f), TriStim(1.f, 1.f, 1.f)},
        // Y = 0.2126, U = -0.1146 + 0.5, V = 0.5 + 0.5 at limited range: pure red.
        ValueCase{"LimitedVideoRed", ColorSpace::CreateREC709(), kBT709Video, false,
                  TriStim((16 + 219 * 0.2126f) / 255.f, (128 - 224 * 0.114572f) / 255.f,
                          (128 + 224 * 0.5f) / 255.f),
                  TriStim(1.f, 0.f, 0.f)},
        ValueCase{"SMPTE170MFullRange",
                  ColorSpace(PrimaryID::kSMPTE170M, TransferID::kSMPTE170M, MatrixID::kSMPTE170M,
                             RangeID::kFull),
                  ColorSpace(PrimaryID::kSMPTE170M, TransferID::kSMPTE170M), false,
                  TriStim(0.587f, 128 / 255.f - 0.331264f, 128 / 255.f - 0.418688f),
                  TriStim(0.f, 1.f, 0.f)},
        ValueCase{"BT709PrimariesInBT2020", ColorSpace::CreateSRGBLinear(), kBT2020Linear, false,
                  TriStim(1.f, 0.f, 0.f), TriStim(0.627404f, 0.069097f, 0.016391f)},
        ValueCase{"PQAtSDRWhite", ColorSpace::CreateHDR10(), kBT2020LinearHDR, false,
                  TriStim(0.580690f, 0.f, 1.f), TriStim(1.f, 0.f, 10000 / 203.f)},
        // Video data past PQ's range (here bright blue at limited range) stays finite.
        ValueCase{"PQPastItsRangeIsItsPeak", ColorSpace::CreateHDR10(), kBT2020LinearHDR, false,
                  TriStim(2.2f, 1.f, 0.f), TriStim(10000 / 203.f, 10000 / 203.f, 0.f)},
        ValueCase{"HLGReferenceWhite", ColorSpace::CreateHLG(), kBT2020LinearHDR, false,
                  TriStim(0.75f, 0.5f, 0.f), TriStim(1.f, 0.25f / 3 / 0.26496256f, 0.f)},
        // The brightest PQ white lands on the destination's maximum.
        ValueCase{"PQToneMappedPeak", ColorSpace::CreateHDR10(), kBT2020Linear, true,
                  TriStim(1.f, 1.f, 1.f), TriStim(1.f, 1.f, 1.f)}),
    [](const testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

// Runs each ordered pair of spaces, a space with itself included. Tone mapping stays off, since it
// compresses highlights and the way back would not undo it.
TEST(ColorTransformTest, ThereAndBackAgainGivesTheInput) {
  const ColorSpace spaces[] = {
      ColorSpace::CreateSRGB(),
      ColorSpace::CreateREC709(),
      kBT2020Linear,
      ColorSpace(PrimaryID::kSMPTEST432_1, TransferID::kGamma22),
      // The colours read as PQ signal stay in its range; read as YUV they would not.
      ColorSpace::CreateHDR10(),
      ColorSpace::CreateHLG(),
      ColorSpace(PrimaryID::kBT470M, TransferID::kSMPTE240M, MatrixID::kYCOCG, RangeID::kFull),
  };
  // These are encoded values in space `a`, not necessarily displayable colours. Read as
  // limited-range REC709, (0.1, 0.2, 0.3) has Y near 0.043 and V near -0.23, so red is about
  // -0.32. The round trip therefore relies on curves that mirror negative values and on
  // out-of-range values not being clipped.
  const TriStim colors[] = {TriStim(0.1f, 0.2f, 0.3f), TriStim(0.5f, 0.5f, 0.5f),
                            TriStim(0.9f, 0.4f, 0.6f)};
  for (const ColorSpace& a : spaces) {
    for (const ColorSpace& b : spaces) {
      std::unique_ptr<ColorTransform> there = Make(a, b);
      std::unique_ptr<ColorTransform> back = Make(b, a);
      for (TriStim color : colors) {
        const TriStim out = Apply(*back, Apply(*there, color));
        // Names the failing pair, which the expectations' own messages would not show.
        SCOPED_TRACE(a.ToString() + " -> " + b.ToString());
        EXPECT_NEAR(out.x(), color.x(), 1e-3f);
        EXPECT_NEAR(out.y(), color.y(), 1e-3f);
        EXPECT_NEAR(out.z(), color.z(), 1e-3f);
      }
    }
  }
}

TEST(ColorTransformTest, ToneMappingKeepsHDRUnderTheDestinationMaximumInOrder) {
  ColorTransform::Options options;
  options.tone_map_pq_and_hlg_to_dst = true;
  // Without tone mapping HLG's peak would come out near 3.77 times SDR white, well over the
  // default destination maximum of 1.
  std::unique_ptr<ColorTransform> transform = Make(ColorSpace::CreateHLG(), kBT2020Linear, options);
  float previous = 0.f;
  // Grey keeps the three channels equal, so x() stands for them all. Rounding in the repeated
  // addition decides whether the step near 1.0 still runs.
  for (float v = 0.05f; v <= 1.f; v += 0.05f) {
    const float out = Apply(*transform, TriStim(v, v, v)).x();
    // The strict comparison rules out plain clipping: without tone mapping a signal of 0.75
    // already reaches 1.0, and everything above would come out equal.
    EXPECT_GT(out, previous) << v;
    EXPECT_LE(out, 1.f + 1e-5f) << v;
    previous = out;
  }
}

TEST(ColorTransformTest, ShaderSourceDefinesTheConversion) {
  std::unique_ptr<ColorTransform> transform =
      Make(ColorSpace::CreateREC709(), ColorSpace::CreateSRGB());
  const std::string source = transform->GetShaderSource();
  EXPECT_NE(source.find("vec3 DoColorConversion(vec3 color)"), std::string::npos);
  // The identity text is compared whole, so even a change of spacing in GetShaderSource must be
  // made here too.
  EXPECT_EQ(Make(ColorSpace::CreateSRGB(), ColorSpace::CreateSRGB())->GetShaderSource(),
            "vec3 DoColorConversion(vec3 color) {\n  return color;\n}\n");
}

}  // namespace
}  // namespace gfx
