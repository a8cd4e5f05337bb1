/*
 * Checks the table that gives each pair of content colour usage and alpha its output colour space
 * and buffer format. The cases cover a default-built table, entries set one pair at a time, and
 * equality. Setters run before the getters that read them back, and pairs left unset are read too,
 * to show that a write stays within its own pair.
 */
#include "platform/gfx/display_color_spaces.h"

#include "gtest/gtest.h"

namespace gfx {
namespace {

TEST(DisplayColorSpacesTest, DefaultIsSRGB) {
  DisplayColorSpaces spaces;
  for (auto usage :
       {ContentColorUsage::kSRGB, ContentColorUsage::kWideColorGamut, ContentColorUsage::kHDR}) {
    for (bool alpha : {false, true}) {
      EXPECT_EQ(spaces.GetOutputColorSpace(usage, alpha), ColorSpace::CreateSRGB());
      EXPECT_EQ(spaces.GetOutputBufferFormat(usage, alpha), BufferFormat::RGBA_8888);
    }
  }
  EXPECT_EQ(spaces.GetSDRMaxLuminanceNits(), ColorSpace::kDefaultSDRWhiteLevel);
  EXPECT_EQ(spaces.GetHDRMaxLuminanceRelative(), 1.f);
}

TEST(DisplayColorSpacesTest, EntriesAreKeyedByUsageAndAlpha) {
  DisplayColorSpaces spaces;
  spaces.SetOutputColorSpaceAndBufferFormat(ContentColorUsage::kHDR, false,
                                            ColorSpace::CreateHDR10(), BufferFormat::RGBA_1010102);
  // Same usage as the call above but with alpha, so the two HDR entries differ by the alpha flag
  // alone.
  spaces.SetOutputColorSpaceAndBufferFormat(
      ContentColorUsage::kHDR, true, ColorSpace::CreateSCRGBLinear(), BufferFormat::RGBA_F16);

  EXPECT_EQ(spaces.GetOutputColorSpace(ContentColorUsage::kHDR, false), ColorSpace::CreateHDR10());
  EXPECT_EQ(spaces.GetOutputBufferFormat(ContentColorUsage::kHDR, false),
            BufferFormat::RGBA_1010102);
  EXPECT_EQ(spaces.GetOutputColorSpace(ContentColorUsage::kHDR, true),
            ColorSpace::CreateSCRGBLinear());
  // This pair was not set, so it still holds the sRGB default.
  EXPECT_EQ(spaces.GetOutputColorSpace(ContentColorUsage::kWideColorGamut, false),
            ColorSpace::CreateSRGB());

  // PQ cannot be blended in, so passes are drawn in extended sRGB; scRGB linear can.
  EXPECT_EQ(spaces.GetCompositingColorSpace(false, ContentColorUsage::kHDR),
            ColorSpace::CreateExtendedSRGB());
  EXPECT_EQ(spaces.GetCompositingColorSpace(true, ContentColorUsage::kHDR),
            ColorSpace::CreateSCRGBLinear());
  EXPECT_EQ(spaces.GetCompositingColorSpace(false, ContentColorUsage::kSRGB),
            ColorSpace::CreateSRGB());
}

TEST(DisplayColorSpacesTest, EqualityCoversLuminance) {
  DisplayColorSpaces a;
  DisplayColorSpaces b;
  EXPECT_EQ(a, b);
  // Changes the SDR luminance alone: both tables keep their default entries, so the inequality
  // must come from this value.
  b.SetSDRMaxLuminanceNits(300.f);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace gfx
