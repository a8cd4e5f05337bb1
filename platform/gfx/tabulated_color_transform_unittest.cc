/*
 * Compares the tabulated transform with the ColorTransform it was built from, for several pairs of
 * colour spaces. Each case sends the same grid of colours through both, as triples through the
 * exact one and as separate planes through the tables, then compares the results after clamping to
 * the displayable range. The exact transform is the reference, so errors common to both do not
 * show here.
 */
#include "platform/gfx/tabulated_color_transform.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

#include "gtest/gtest.h"

namespace gfx {
namespace {

using PrimaryID = ColorSpace::PrimaryID;
using TransferID = ColorSpace::TransferID;
using MatrixID = ColorSpace::MatrixID;
using RangeID = ColorSpace::RangeID;

struct TabulatedCase {
  const char* name;
  ColorSpace src;
  ColorSpace dst;
  float dst_max_luminance_relative = 1.f;
};

// GoogleTest finds this by its name and argument types, and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const TabulatedCase& c, std::ostream* os) { *os << c.name; }

class TabulatedColorTransformTest : public testing::TestWithParam<TabulatedCase> {};

// Over a grid of the source's whole cube, as 8-bit samples span it, the tables give what the
// transform itself gives, within half an 8-bit level once shown.
TEST_P(TabulatedColorTransformTest, GivesWhatTheTransformGives) {
  const TabulatedCase& c = GetParam();
  ColorTransform::Options options;
  options.tone_map_pq_and_hlg_to_dst = true;
  options.dst_max_luminance_relative = c.dst_max_luminance_relative;
  const std::unique_ptr<ColorTransform> exact =
      ColorTransform::NewColorTransform(c.src, c.dst, options);
  const TabulatedColorTransform tabulated(*exact);
  std::vector<ColorTransform::TriStim> want;
  std::vector<float> r, g, b;
  // 24 steps give 25 values a channel, both 0 and 1 included, so 25 * 25 * 25 = 15625 colours.
  // That count is not a multiple of four, so a row evaluated four at a time also has one value
  // left over.
  constexpr int kSteps = 24;
  for (int i = 0; i <= kSteps; ++i) {
    for (int j = 0; j <= kSteps; ++j) {
      for (int k = 0; k <= kSteps; ++k) {
        want.emplace_back(float(i) / kSteps, float(j) / kSteps, float(k) / kSteps);
        // The planes must be filled before the exact transform runs, because it overwrites `want`
        // with the expected results.
        r.push_back(want.back().x());
        g.push_back(want.back().y());
        b.push_back(want.back().z());
      }
    }
  }
  exact->Transform(want.data(), want.size());
  tabulated.Transform(r.data(), g.data(), b.data(), static_cast<int>(r.size()));
  // Both sides are clamped, so differences beyond the range a display shows do not count.
  auto shown = [](float v) { return std::clamp(v, 0.f, 1.f); };
  for (size_t i = 0; i < want.size(); ++i) {
    // Half an 8-bit level is 0.5 / 255, about 1.96e-3, hence the 2e-3. The printed index gives
    // back the grid position as i * 625 + j * 25 + k: 640 is i = 1, j = 0, k = 15.
    ASSERT_NEAR(shown(r[i]), shown(want[i].x()), 2e-3f) << i;
    ASSERT_NEAR(shown(g[i]), shown(want[i].y()), 2e-3f) << i;
    ASSERT_NEAR(shown(b[i]), shown(want[i].z()), 2e-3f) << i;
  }
}

// The cases vary the curves, primaries, matrix and range. The last one raises the destination's
// maximum luminance to 4, while the others keep the default of 1. Their names become part of the
// test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, TabulatedColorTransformTest,
    testing::Values(TabulatedCase{"BT709VideoToSRGB",
                                  ColorSpace(PrimaryID::kBT709, TransferID::kBT709,
                                             MatrixID::kBT709, RangeID::kLimited),
                                  ColorSpace::CreateSRGB()},
                    TabulatedCase{"DisplayP3ToSRGB",
                                  ColorSpace(PrimaryID::kSMPTEST432_1, TransferID::kSRGB),
                                  ColorSpace::CreateSRGB()},
                    TabulatedCase{"SRGBToBT2020Linear", ColorSpace::CreateSRGB(),
                                  ColorSpace(PrimaryID::kBT2020, TransferID::kLinear)},
                    TabulatedCase{"PQVideoToSRGB",
                                  ColorSpace(PrimaryID::kBT2020, TransferID::kPQ,
                                             MatrixID::kBT2020_NCL, RangeID::kLimited),
                                  ColorSpace::CreateSRGB()},
                    TabulatedCase{"HLGVideoToHDR",
                                  ColorSpace(PrimaryID::kBT2020, TransferID::kHLG,
                                             MatrixID::kBT2020_NCL, RangeID::kLimited),
                                  ColorSpace::CreateExtendedSRGB(), 4.f}),
    [](const testing::TestParamInfo<TabulatedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace gfx
