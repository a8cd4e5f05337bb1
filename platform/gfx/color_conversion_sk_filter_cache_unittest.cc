/*
 * Checks the filters a ColorConversionSkFilterCache gives against the reference formulas of
 * gfx::test, worked in double, and checks how the cache shares and drops them. The table test
 * builds one filter per Case, runs a single opaque colour through it and compares the result with
 * the Case's own `expected`, which starts from the sample after offset and multiplier. The plain
 * tests then cover rows of pixels, bit depths, conversions that come out as null, reuse, eviction
 * and bad floats. Each test makes its own cache, so none depends on filters another has made.
 */
#include "platform/gfx/color_conversion_sk_filter_cache.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

#include "gtest/gtest.h"
#include "platform/gfx/test/color_reference.h"

namespace gfx {
namespace {

using PrimaryID = ColorSpace::PrimaryID;
using TransferID = ColorSpace::TransferID;
using MatrixID = ColorSpace::MatrixID;
using RangeID = ColorSpace::RangeID;
using test::Map;
using test::Rgb;

constexpr ColorSpace kDisplayP3(PrimaryID::kSMPTEST432_1, TransferID::kSRGB);
constexpr ColorSpace kBT709Full(PrimaryID::kBT709, TransferID::kBT709, MatrixID::kBT709,
                                RangeID::kFull);
constexpr ColorSpace kPQVideo(PrimaryID::kBT2020, TransferID::kPQ, MatrixID::kBT2020_NCL,
                              RangeID::kLimited);
// Shares primaries, matrix and range with kPQVideo, so both go through HdrToSrgb and their
// references differ in curve and peak alone.
constexpr ColorSpace kHLGVideo(PrimaryID::kBT2020, TransferID::kHLG, MatrixID::kBT2020_NCL,
                               RangeID::kLimited);
constexpr double kKrBT709 = 0.2126, kKbBT709 = 0.0722, kKrBT2020 = 0.2627, kKbBT2020 = 0.0593;

// Takes linear light, because a change of primaries is a plain matrix only there; the sRGB curve
// goes on last. The result is not clamped here, the table test does that.
Rgb ToSrgb(const Rgb& linear, const test::Primaries& from) {
  const Rgb rgb = test::Apply(test::PrimariesMatrix(from, test::kBT709Primaries), linear);
  return {test::SrgbFromLinear(rgb[0]), test::SrgbFromLinear(rgb[1]), test::SrgbFromLinear(rgb[2])};
}

// HDR video decoded to linear BT.709-primaries light, then tone mapped under `max_output`.
Rgb HdrToSrgb(const Rgb& yuv, double (*to_linear)(double), double max_input, double max_output) {
  // The YUV matrix is defined on encoded values, so it comes before `to_linear`, while primaries
  // and tone mapping need linear light. `true` picks limited range. `max_input` must be in the
  // units `to_linear` returns, multiples of SDR white, or the tone curve would be fitted to the
  // wrong peak.
  const Rgb linear = Map(test::YuvToRgb(yuv, kKrBT2020, kKbBT2020, true), to_linear);
  const Rgb rgb =
      test::Apply(test::PrimariesMatrix(test::kBT2020Primaries, test::kBT709Primaries), linear);
  return Map(test::ToneMap(rgb, max_input, max_output), test::SrgbFromLinear);
}

// With `nits` at 203, a signal for 203 nits gives 1 and PQ's top, 10000 nits, gives about 49.3.
double PqRelativeTo(double nits, double e) { return test::PqToNits(e) / nits; }

struct Case {
  // Becomes part of the gtest name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  ColorSpace src;
  ColorSpace dst;
  Rgb in;
  // The sample the filter reads is (value - offset) * multiplier.
  float offset = 0.f;
  float multiplier = 1.f;
  float sdr_nits = 203.f;
  float dst_max_relative = 1.f;
  // Gets the sample with offset and multiplier already undone, and may answer outside [0, 1].
  std::function<Rgb(const Rgb&)> expected;
};

// gtest finds this by argument-dependent lookup; without it a failing case would be shown as raw
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ColorConversionSkFilterCacheTest : public testing::TestWithParam<Case> {};

TEST_P(ColorConversionSkFilterCacheTest, ConvertsAsThePublishedFormulas) {
  const Case& c = GetParam();
  ColorConversionSkFilterCache cache;
  sk_sp<SkColorFilter> filter =
      cache.Get(c.src, c.dst, c.offset, c.multiplier, c.sdr_nits, c.dst_max_relative);
  ASSERT_NE(filter, nullptr);
  const SkColor4f in{float(c.in[0]), float(c.in[1]), float(c.in[2]), 1.f};
  const SkColor4f out = filter->filterColor4f(in, nullptr, nullptr);
  // The reference undoes offset and multiplier here, while the filter was given `in` untouched and
  // has to do so itself.
  const Rgb sample = {(c.in[0] - c.offset) * c.multiplier, (c.in[1] - c.offset) * c.multiplier,
                      (c.in[2] - c.offset) * c.multiplier};
  const Rgb want = c.expected(sample);
  // 2e-3 is about half an 8-bit step (1 / 255 = 0.0039). Only the reference is clamped, so a
  // filter that answers above 1.002 or below -0.002 fails too.
  EXPECT_NEAR(out.fR, std::clamp(want[0], 0.0, 1.0), 2e-3);
  EXPECT_NEAR(out.fG, std::clamp(want[1], 0.0, 1.0), 2e-3);
  EXPECT_NEAR(out.fB, std::clamp(want[2], 0.0, 1.0), 2e-3);
  EXPECT_EQ(out.fA, 1.f);
}

// Designated initialisers must follow the order of Case's fields. Fields left out keep their
// defaults, so a row that names none of them runs with offset 0, multiplier 1, 203 nits and an SDR
// output.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorConversionSkFilterCacheTest,
    testing::Values(
        Case{.name = "SRGBToDisplayP3",
             .src = ColorSpace::CreateSRGB(),
             .dst = kDisplayP3,
             .in = {0.9, 0.2, 0.3},
             .expected =
                 [](const Rgb& c) {
                   // Display P3 uses the sRGB curve as well, so one pair of functions decodes and
                   // encodes around the matrix.
                   const Rgb p3 = test::Apply(
                       test::PrimariesMatrix(test::kBT709Primaries, test::kDisplayP3Primaries),
                       Map(c, test::SrgbToLinear));
                   return Map(p3, test::SrgbFromLinear);
                 }},
        Case{.name = "DisplayP3ToSRGB",
             .src = kDisplayP3,
             .dst = ColorSpace::CreateSRGB(),
             .in = {0.6, 0.5, 0.4},
             .expected =
                 [](const Rgb& c) {
                   return ToSrgb(Map(c, test::SrgbToLinear), test::kDisplayP3Primaries);
                 }},
        Case{.name = "BT709LimitedToSRGB",
             .src = ColorSpace::CreateREC709(),
             .dst = ColorSpace::CreateSRGB(),
             .in = {120 / 255., 90 / 255., 150 / 255.},
             .expected =
                 [](const Rgb& c) {
                   // In limited range luma code 120 means (120 - 16) / 219 = 0.475; the full-range
                   // case after this one reads the same code as 120 / 255 = 0.471.
                   return ToSrgb(
                       Map(test::YuvToRgb(c, kKrBT709, kKbBT709, true), test::Bt709ToLinear),
                       test::kBT709Primaries);
                 }},
        Case{.name = "BT709FullToSRGB",
             .src = kBT709Full,
             .dst = ColorSpace::CreateSRGB(),
             .in = {120 / 255., 90 / 255., 150 / 255.},
             .expected =
                 [](const Rgb& c) {
                   return ToSrgb(
                       Map(test::YuvToRgb(c, kKrBT709, kKbBT709, false), test::Bt709ToLinear),
                       test::kBT709Primaries);
                 }},
        Case{.name = "ResourceOffsetAndMultiplierComeFirst",
             .src = kBT709Full,
             .dst = ColorSpace::CreateSRGB(),
             .in = {0.3, 0.27, 0.33},
             .offset = 0.05f,
             .multiplier = 2.f,
             .expected =
                 [](const Rgb& c) {
                   // The first channel becomes (0.3 - 0.05) * 2 = 0.5. Multiplying before taking
                   // the offset away would give 0.55, so the case also pins the order.
                   return ToSrgb(
                       Map(test::YuvToRgb(c, kKrBT709, kKbBT709, false), test::Bt709ToLinear),
                       test::kBT709Primaries);
                 }},
        // PQ's peak, 10000 nits, is 10000 / 203 SDR whites; an SDR output shows up to 1.
        Case{.name = "BT2020PQToSDR",
             .src = kPQVideo,
             .dst = ColorSpace::CreateSRGB(),
             .in = {130 / 255., 120 / 255., 140 / 255.},
             .expected =
                 [](const Rgb& c) {
                   // The lambda captures nothing, so that it converts to the function pointer
                   // HdrToSrgb takes. The white level is therefore written out in it and must
                   // match the case's `sdr_nits`, here the default 203.
                   return HdrToSrgb(
                       c, [](double e) { return PqRelativeTo(203, e); }, 10000 / 203., 1);
                 }},
        Case{.name = "BT2020PQToSDRWithADimmerWhite",
             .src = kPQVideo,
             .dst = ColorSpace::CreateSRGB(),
             .in = {130 / 255., 120 / 255., 140 / 255.},
             .sdr_nits = 100.f,
             .expected =
                 [](const Rgb& c) {
                   // The 100 passed as the peak is a ratio, 10000 nits over a white of 100, and
                   // not a level in nits.
                   return HdrToSrgb(
                       c, [](double e) { return PqRelativeTo(100, e); }, 100, 1);
                 }},
        Case{.name = "BT2020PQToAnHDROutputWithHeadroom",
             .src = kPQVideo,
             .dst = ColorSpace::CreateExtendedSRGB(),
             .in = {110 / 255., 120 / 255., 125 / 255.},
             .dst_max_relative = 4.f,
             .expected =
                 [](const Rgb& c) {
                   // The last argument has to match `dst_max_relative`: the tone curve may now
                   // reach 4 SDR whites.
                   return HdrToSrgb(
                       c, [](double e) { return PqRelativeTo(203, e); }, 10000 / 203., 4);
                 }},
        Case{.name = "BT2020HLGToSDR",
             .src = kHLGVideo,
             .dst = ColorSpace::CreateSRGB(),
             .in = {150 / 255., 110 / 255., 150 / 255.},
             .expected =
                 [](const Rgb& c) {
                   // HLG counts signal 0.75 as SDR white. That is about 0.265 of the scene's peak,
                   // so the peak lies at 1 / 0.265, about 3.8 whites.
                   return HdrToSrgb(c, test::HlgToLinear, 1 / test::HlgToScene(0.75), 1);
                 }}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Rows of 8-bit pixels, opaque, translucent and clear, come out as the colours filtered one by
// one and stored as 8 bits do, to the bit.
TEST(ColorConversionSkFilterCacheMiscTest, RowsOfPixelsConvertAsTheirColoursDo) {
  ColorConversionSkFilterCache cache;
  const ColorSpace video(ColorSpace::PrimaryID::kBT709, ColorSpace::TransferID::kBT709,
                         ColorSpace::MatrixID::kBT709, ColorSpace::RangeID::kLimited);
  sk_sp<SkColorFilter> filter = cache.Get(video, kDisplayP3, 0.01f, 1.02f, 203.f, 1.f);
  ASSERT_NE(filter, nullptr);
  std::vector<uint32_t> row;
  for (uint32_t a : {255u, 128u, 1u, 0u}) {
    for (uint32_t v = 0; v < 256; v += 5) {
      // Capping by alpha keeps the pixels premultiplied, with no channel above its alpha. For a =
      // 128 and v = 40 the channels are 40, 280 % 256 = 24 and min(215, 128) = 128, which makes
      // 0x80281880.
      const uint32_t c = std::min(v, a);
      row.push_back(a << 24 | c << 16 | std::min((v * 7) % 256, a) << 8 | std::min(255 - v, a));
    }
  }
  // Rows are not all a multiple of any step the conversion takes.
  row.push_back(0x80402010u);
  // The loops give 4 alphas times 52 values, 208 pixels, and the extra one makes 209, an odd count
  // that leaves a remainder for any even step.
  std::vector<uint32_t> want = row;
  // The qualified name bypasses virtual dispatch and runs the base class's row conversion as the
  // reference; the next call takes the filter's own.
  filter->SkColorFilter::FilterRow(want.data(), static_cast<int>(want.size()));
  filter->FilterRow(row.data(), static_cast<int>(row.size()));
  EXPECT_EQ(row, want);
}

// Each depth's limited-range black, white and a colour decode by that depth's offsets.
TEST(ColorConversionSkFilterCacheMiscTest, LimitedRangeOffsetsFollowTheSamplesBitDepth) {
  ColorConversionSkFilterCache cache;
  for (const test::DepthCode& c : test::kLimitedRangeCodes) {
    SCOPED_TRACE(testing::Message() << c.depth << "-bit " << c.y << " " << c.u << " " << c.v);
    // One cache serves all depths, so this also fails if the depth is missing from the key and a
    // filter made for another depth comes back.
    sk_sp<SkColorFilter> filter = cache.Get(ColorSpace::CreateREC709(), ColorSpace::CreateSRGB(),
                                            0.f, 1.f, 203.f, 1.f, c.depth);
    ASSERT_NE(filter, nullptr);
    // Limited-range black is 16 / 255 = 0.06275 at 8 bits but 64 / 1023 = 0.06256 at 10, hence the
    // tight tolerance below.
    const Rgb in = test::Normalized(c);
    const SkColor4f out = filter->filterColor4f(
        {float(in[0]), float(in[1]), float(in[2]), 1.f}, nullptr, nullptr);
    const Rgb want = test::Bt709LimitedToSrgb(c);
    // A tenth of an 8-bit step: an offset or scale of another depth is off by several.
    EXPECT_NEAR(out.fR, std::clamp(want[0], 0.0, 1.0), 4e-4);
    EXPECT_NEAR(out.fG, std::clamp(want[1], 0.0, 1.0), 4e-4);
    EXPECT_NEAR(out.fB, std::clamp(want[2], 0.0, 1.0), 4e-4);
  }
}

TEST(ColorConversionSkFilterCacheMiscTest, NothingToConvertGivesNoFilter) {
  ColorConversionSkFilterCache cache;
  const ColorSpace srgb = ColorSpace::CreateSRGB();
  EXPECT_EQ(cache.Get(srgb, srgb, 0.f, 1.f, 203.f, 1.f), nullptr);
  // Undoing a multiplier is a conversion of its own.
  EXPECT_NE(cache.Get(srgb, srgb, 0.f, 2.f, 203.f, 1.f), nullptr);
}

TEST(ColorConversionSkFilterCacheMiscTest, EachSetOfArgumentsMakesOneFilter) {
  ColorConversionSkFilterCache cache;
  const ColorSpace srgb = ColorSpace::CreateSRGB();
  const sk_sp<SkColorFilter> first = cache.Get(kPQVideo, srgb, 0.f, 1.f, 203.f, 1.f);
  EXPECT_EQ(cache.Get(kPQVideo, srgb, 0.f, 1.f, 203.f, 1.f), first);
  // A white level alone has to make a new key, since PQ is scaled by it.
  EXPECT_NE(cache.Get(kPQVideo, srgb, 0.f, 1.f, 100.f, 1.f), first);
}

// Offsets come from clients: only the filters used last stay, and one in use all along is never
// made again.
TEST(ColorConversionSkFilterCacheMiscTest, KeepsTheFiltersUsedLast) {
  ColorConversionSkFilterCache cache;
  const ColorSpace srgb = ColorSpace::CreateSRGB();
  const sk_sp<SkColorFilter> in_use = cache.Get(kPQVideo, srgb, 0.f, 1.f, 203.f, 1.f);
  // Held to the end so that its address cannot be reused: the last check compares pointers, and a
  // new filter at the old address would look like the old one.
  const sk_sp<SkColorFilter> first_offset = cache.Get(kPQVideo, srgb, 1e-6f, 1.f, 203.f, 1.f);
  // With the one above this makes 128 different offsets, twice what the cache keeps. Asking for
  // `in_use` after each keeps it from ever being the one used longest ago.
  for (size_t i = 2; i <= 2 * ColorConversionSkFilterCache::kMostFilters; ++i) {
    cache.Get(kPQVideo, srgb, 1e-6f * static_cast<float>(i), 1.f, 203.f, 1.f);
    EXPECT_EQ(cache.Get(kPQVideo, srgb, 0.f, 1.f, 203.f, 1.f), in_use);
  }
  // What stays is `in_use` and the 63 latest offsets, i = 66 to 128.
  EXPECT_EQ(cache.size(), ColorConversionSkFilterCache::kMostFilters);
  EXPECT_NE(cache.Get(kPQVideo, srgb, 1e-6f, 1.f, 203.f, 1.f), first_offset);
}

TEST(ColorConversionSkFilterCacheMiscTest, NonFiniteArgumentsAreSurvived) {
  ColorConversionSkFilterCache cache;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ColorSpace srgb = ColorSpace::CreateSRGB();
  // A NaN is neither less than nor greater than any number, which would break the ordering
  // std::map needs of its keys.
  EXPECT_EQ(cache.Get(kPQVideo, srgb, nan, 1.f, 203.f, 1.f), nullptr);
  EXPECT_EQ(cache.Get(kPQVideo, srgb, 0.f, INFINITY, 203.f, 1.f), nullptr);
  // Unusable luminances fall back to the defaults: the same filter as theirs.
  const sk_sp<SkColorFilter> defaults = cache.Get(kPQVideo, srgb, 0.f, 1.f, 203.f, 1.f);
  // Without this, a null default would equal other null results and the checks below would pass on
  // nothing.
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(cache.Get(kPQVideo, srgb, 0.f, 1.f, nan, nan), defaults);
  EXPECT_EQ(cache.Get(kPQVideo, srgb, 0.f, 1.f, -5.f, 1.f), defaults);
  const SkColor4f out = defaults->filterColor4f({0.5f, 0.5f, 0.5f, 1.f}, nullptr, nullptr);
  EXPECT_TRUE(std::isfinite(out.fR) && std::isfinite(out.fG) && std::isfinite(out.fB));
}

}  // namespace
}  // namespace gfx
