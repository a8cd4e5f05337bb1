/*
 * Checks the queries, conversions, ordering and text form of ColorSpace. A table drives the
 * yes-or-no queries and the content colour usage, one row for each colour space. The remaining
 * tests cover the change to full-range RGB, the rescaling of scRGB linear to a given SDR white,
 * use as a map key when custom values hold NaN, and the exact strings from ToString.
 */
#include "platform/gfx/color_space.h"

#include <cmath>
#include <limits>
#include <map>

#include "gtest/gtest.h"

namespace gfx {
namespace {

using PrimaryID = ColorSpace::PrimaryID;
using TransferID = ColorSpace::TransferID;
using MatrixID = ColorSpace::MatrixID;
using RangeID = ColorSpace::RangeID;

// One row of the table: a colour space and the answers expected from its four queries. The name
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct QueryCase {
  const char* name;
  ColorSpace color_space;
  bool valid;
  bool hdr;
  bool blendable;
  ContentColorUsage usage;
};

class ColorSpaceQueryTest : public testing::TestWithParam<QueryCase> {};

TEST_P(ColorSpaceQueryTest, Answers) {
  const QueryCase& c = GetParam();
  EXPECT_EQ(c.color_space.IsValid(), c.valid);
  EXPECT_EQ(c.color_space.IsHDR(), c.hdr);
  EXPECT_EQ(c.color_space.IsSuitableForBlending(), c.blendable);
  EXPECT_EQ(c.color_space.GetContentColorUsage(), c.usage);
}

// The NoRange row shows that one invalid part makes the whole space invalid. Invalid spaces still
// answer the other queries as plain SDR content. ExtendedSRGB has BT.709 primaries yet counts as
// kHDR, so the transfer outweighs the primaries there, while DisplayP3 is wide-gamut through its
// primaries alone. PQ and HLG are the two rows that cannot be blended as stored.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorSpaceQueryTest,
    testing::Values(
        QueryCase{"Default", ColorSpace(), false, false, true, ContentColorUsage::kSRGB},
        QueryCase{
            "NoRange",
            ColorSpace(PrimaryID::kBT709, TransferID::kSRGB, MatrixID::kRGB, RangeID::kInvalid),
            false, false, true, ContentColorUsage::kSRGB},
        QueryCase{"SRGB", ColorSpace::CreateSRGB(), true, false, true, ContentColorUsage::kSRGB},
        QueryCase{"Rec709", ColorSpace::CreateREC709(), true, false, true,
                  ContentColorUsage::kSRGB},
        QueryCase{"LinearSRGB", ColorSpace::CreateSRGBLinear(), true, false, true,
                  ContentColorUsage::kSRGB},
        QueryCase{"DisplayP3", ColorSpace(PrimaryID::kSMPTEST432_1, TransferID::kSRGB), true, false,
                  true, ContentColorUsage::kWideColorGamut},
        QueryCase{"ExtendedSRGB", ColorSpace::CreateExtendedSRGB(), true, true, true,
                  ContentColorUsage::kHDR},
        QueryCase{"SCRGBLinear", ColorSpace::CreateSCRGBLinear(), true, true, true,
                  ContentColorUsage::kHDR},
        QueryCase{"HDR10", ColorSpace::CreateHDR10(), true, true, false, ContentColorUsage::kHDR},
        QueryCase{"HLG", ColorSpace::CreateHLG(), true, true, false, ContentColorUsage::kHDR},
        QueryCase{"Custom",
                  ColorSpace::CreateCustom({0.4f, 0.3f, 0.2f, 0.2f, 0.7f, 0.1f, 0.0f, 0.1f, 0.8f},
                                           TransferID::kGamma22),
                  true, false, true, ContentColorUsage::kWideColorGamut}),
    [](const testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

TEST(ColorSpaceTest, FullRangeRGBKeepsPrimariesAndTransfer) {
  ColorSpace rgb = ColorSpace::CreateREC709().GetAsFullRangeRGB();
  EXPECT_EQ(rgb, ColorSpace(PrimaryID::kBT709, TransferID::kBT709, MatrixID::kRGB, RangeID::kFull));
  EXPECT_EQ(ColorSpace().GetAsFullRangeRGB(), ColorSpace());
}

TEST(ColorSpaceTest, SDRWhiteLevelRescalesOnlySCRGBLinear) {
  // scRGB's 1.0 is 80 nits, so on a display with SDR white at 160 nits it must become 80 / 160 =
  // 0.5. That factor is parameter a, at index 1.
  ColorSpace scaled = ColorSpace::CreateSCRGBLinear().GetWithSDRWhiteLevel(160.f);
  EXPECT_EQ(scaled.transfer(), TransferID::kCustomHDR);
  EXPECT_EQ(scaled.primaries(), PrimaryID::kBT709);
  EXPECT_FLOAT_EQ(scaled.transfer_params()[1], 0.5f);
  EXPECT_TRUE(scaled.IsHDR());
  // Different white levels must give unequal spaces, or a cache keyed by colour space would mix
  // them up.
  EXPECT_NE(scaled, ColorSpace::CreateSCRGBLinear().GetWithSDRWhiteLevel(80.f));

  for (const ColorSpace& unchanged :
       {ColorSpace::CreateHDR10(), ColorSpace::CreateSRGB(), ColorSpace::CreateExtendedSRGB()}) {
    EXPECT_EQ(unchanged.GetWithSDRWhiteLevel(160.f), unchanged);
  }
  // Levels that come from outside and make no sense leave the space alone.
  EXPECT_EQ(ColorSpace::CreateSCRGBLinear().GetWithSDRWhiteLevel(0.f),
            ColorSpace::CreateSCRGBLinear());
  // Ordered comparisons with NaN are false, so a check such as level <= 0 would not catch this
  // value by itself.
  EXPECT_EQ(ColorSpace::CreateSCRGBLinear().GetWithSDRWhiteLevel(std::nanf("")),
            ColorSpace::CreateSCRGBLinear());
}

TEST(ColorSpaceTest, CustomValuesWithNaNStillKeyAMap) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ColorSpace::TransferParams params = {nan, 1, 0, 0, 0, 0, 0};
  ColorSpace odd = ColorSpace::CreateCustom({1, 0, 0, 0, 1, 0, 0, 0, 1}, params);
  // Compared as floats, NaN would differ from itself and this would fail.
  EXPECT_EQ(odd, odd);
  EXPECT_FALSE(odd < odd);

  std::map<ColorSpace, int> map;
  map[odd] = 1;
  map[ColorSpace::CreateSRGB()] = 2;
  // This must find the entry made by the first assignment and overwrite it, which is why the size
  // below is 2 and not 3.
  map[odd] = 3;
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map[odd], 3);
}

TEST(ColorSpaceTest, OrderingIsStrict) {
  ColorSpace a = ColorSpace::CreateSRGB();
  ColorSpace b = ColorSpace::CreateREC709();
  // The two results differ when exactly one of them is true, so the test does not depend on which
  // space sorts first.
  EXPECT_NE(a < b, b < a);
  EXPECT_FALSE(a < a);
}

TEST(ColorSpaceTest, ToStringNamesEveryPart) {
  EXPECT_EQ(ColorSpace::CreateSRGB().ToString(),
            "{primaries:BT709, transfer:SRGB, matrix:RGB, range:FULL}");
  EXPECT_EQ(ColorSpace::CreateREC709().ToString(),
            "{primaries:BT709, transfer:BT709, matrix:BT709, range:LIMITED}");
  EXPECT_EQ(ColorSpace().ToString(),
            "{primaries:INVALID, transfer:INVALID, matrix:INVALID, range:INVALID}");
  // A custom transfer also prints its seven parameters. The 80 / 160 scale appears twice, as a in
  // the power part and as c in the linear part.
  EXPECT_EQ(ColorSpace::CreateSCRGBLinear().GetWithSDRWhiteLevel(160.f).ToString(),
            "{primaries:BT709, transfer:CUSTOM_HDR [1, 0.5, 0, 0.5, 0, 0, 0], matrix:RGB, "
            "range:FULL}");
}

}  // namespace
}  // namespace gfx
