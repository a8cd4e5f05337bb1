/*
 * Works out the matrix that takes a standard's linear RGB to XYZ relative to D50.
 * StandardPrimariesToXYZD50 looks up the chromaticities, scales the primaries until together they
 * make the white point, then adapts that white to D50. The matrices are row-major and act on
 * column vectors, so in a product the right-hand factor applies first. Nothing is kept between
 * calls.
 */
#include "platform/gfx/color_primaries.h"

#include <cmath>

namespace gfx {

namespace {

using PrimaryID = ColorSpace::PrimaryID;

// The primaries' and white point's CIE 1931 xy.
struct Chromaticities {
  double rx, ry, gx, gy, bx, by, wx, wy;
};

constexpr double kD65x = 0.3127, kD65y = 0.3290;
// The white that results are adapted to, in XYZ about (0.9643, 1, 0.8251).
constexpr double kD50x = 0.3457, kD50y = 0.3585;
constexpr double kCx = 0.310, kCy = 0.316;

// The default case also takes any id added later, without a compiler warning, so a new standard
// needs a case of its own.
std::optional<Chromaticities> ChromaticitiesOf(PrimaryID id) {
  switch (id) {
    case PrimaryID::kBT709:
      return Chromaticities{0.64, 0.33, 0.30, 0.60, 0.15, 0.06, kD65x, kD65y};
    case PrimaryID::kBT470M:
      return Chromaticities{0.67, 0.33, 0.21, 0.71, 0.14, 0.08, kCx, kCy};
    case PrimaryID::kBT470BG:
      return Chromaticities{0.64, 0.33, 0.29, 0.60, 0.15, 0.06, kD65x, kD65y};
    case PrimaryID::kSMPTE170M:
    case PrimaryID::kSMPTE240M:
      return Chromaticities{0.630, 0.340, 0.310, 0.595, 0.155, 0.070, kD65x, kD65y};
    case PrimaryID::kFilm:
      return Chromaticities{0.681, 0.319, 0.243, 0.692, 0.145, 0.049, kCx, kCy};
    case PrimaryID::kBT2020:
      return Chromaticities{0.708, 0.292, 0.170, 0.797, 0.131, 0.046, kD65x, kD65y};
    case PrimaryID::kSMPTEST428_1:
      // Red and blue have y = 0, which cannot be divided by; StandardPrimariesToXYZD50 tests for
      // that and uses only the white from this row.
      return Chromaticities{1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0 / 3.0, 1.0 / 3.0};
    case PrimaryID::kSMPTEST431_2:
      return Chromaticities{0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.314, 0.351};
    case PrimaryID::kSMPTEST432_1:
      return Chromaticities{0.680, 0.320, 0.265, 0.690, 0.150, 0.060, kD65x, kD65y};
    case PrimaryID::kAdobeRGB:
      return Chromaticities{0.64, 0.33, 0.21, 0.71, 0.15, 0.06, kD65x, kD65y};
    case PrimaryID::kAppleGenericRGB:
      return Chromaticities{0.63, 0.34, 0.295, 0.605, 0.155, 0.077, kD65x, kD65y};
    case PrimaryID::kWideGamutColorSpin:
      // The channels trade places on purpose to be seen: red lies where green usually does, green
      // near blue and blue near red.
      return Chromaticities{0.01, 0.98, 0.01, 0.01, 0.98, 0.01, kD65x, kD65y};
    default:
      return std::nullopt;
  }
}

// XYZ of a chromaticity at Y = 1.
std::array<double, 3> WhiteXYZ(double x, double y) { return {x / y, 1.0, (1.0 - x - y) / y}; }

// Bradford adaptation from the white `wx`, `wy` to D50.
ColorMatrix3 AdaptToD50(double wx, double wy) {
  constexpr ColorMatrix3 kBradford = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135,
                                      0.0367, 0.0389, -0.0685, 1.0296};
  // Dereferenced unchecked because the matrix is constant and its determinant, about 1.79, is far
  // from the cutoff in InvertColorMatrix.
  const ColorMatrix3 inverse = *InvertColorMatrix(kBradford);
  const auto src = WhiteXYZ(wx, wy);
  const auto dst = WhiteXYZ(kD50x, kD50y);
  std::array<double, 3> src_cone{}, dst_cone{};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) {
      src_cone[r] += kBradford[r * 3 + k] * src[k];
      dst_cone[r] += kBradford[r * 3 + k] * dst[k];
    }
  }
  // One gain per cone response, so that the source white lands exactly on D50. From D65 the third
  // response falls from about 1.09 to 0.82, a gain of 0.75; from D50 itself the gains would be 1.
  const ColorMatrix3 scale = {dst_cone[0] / src_cone[0], 0, 0, 0,
                              dst_cone[1] / src_cone[1], 0, 0, 0,
                              dst_cone[2] / src_cone[2]};
  return MultiplyColorMatrices(inverse, MultiplyColorMatrices(scale, kBradford));
}

}  // namespace

ColorMatrix3 MultiplyColorMatrices(const ColorMatrix3& a, const ColorMatrix3& b) {
  // Zeroed because the loops add into it, and separate from the inputs, so the result may be
  // assigned over `a` or `b`.
  ColorMatrix3 out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 3; ++k) out[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
    }
  }
  return out;
}

std::optional<ColorMatrix3> InvertColorMatrix(const ColorMatrix3& m) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  // The finite test is needed for NaN, which would pass the comparison. The cutoff is absolute:
  // 1e-5 times the identity has determinant 1e-15 and counts as singular.
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return std::nullopt;
  const double inv = 1.0 / det;
  // The transposed cofactors over the determinant.
  return ColorMatrix3{(m[4] * m[8] - m[5] * m[7]) * inv, (m[2] * m[7] - m[1] * m[8]) * inv,
                      (m[1] * m[5] - m[2] * m[4]) * inv, (m[5] * m[6] - m[3] * m[8]) * inv,
                      (m[0] * m[8] - m[2] * m[6]) * inv, (m[2] * m[3] - m[0] * m[5]) * inv,
                      (m[3] * m[7] - m[4] * m[6]) * inv, (m[1] * m[6] - m[0] * m[7]) * inv,
                      (m[0] * m[4] - m[1] * m[3]) * inv};
}

std::optional<ColorMatrix3> StandardPrimariesToXYZD50(ColorSpace::PrimaryID id) {
  const std::optional<Chromaticities> c = ChromaticitiesOf(id);
  if (!c) return std::nullopt;
  // XYZ-coordinate primaries (SMPTE ST 428) put a primary at y = 0; take them as XYZ itself.
  if (c->ry == 0.0 || c->gy == 0.0 || c->by == 0.0) return AdaptToD50(c->wx, c->wy);
  // Columns are the primaries' XYZ at Y = 1, scaled so that RGB (1, 1, 1) is the white.
  const ColorMatrix3 primaries = {c->rx / c->ry,
                                  c->gx / c->gy,
                                  c->bx / c->by,
                                  1.0,
                                  1.0,
                                  1.0,
                                  (1 - c->rx - c->ry) / c->ry,
                                  (1 - c->gx - c->gy) / c->gy,
                                  (1 - c->bx - c->by) / c->by};
  const std::optional<ColorMatrix3> inverse = InvertColorMatrix(primaries);
  if (!inverse) return std::nullopt;
  const auto white = WhiteXYZ(c->wx, c->wy);
  // Solves primaries * s = white. The middle row of `primaries` is all ones, so the three scales
  // add up to the white's Y of 1 and are the channels' luminances, for BT.709 about 0.2126, 0.7152
  // and 0.0722.
  std::array<double, 3> s{};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) s[r] += (*inverse)[r * 3 + k] * white[k];
  }
  const ColorMatrix3 to_xyz =
      MultiplyColorMatrices(primaries, ColorMatrix3{s[0], 0, 0, 0, s[1], 0, 0, 0, s[2]});
  return MultiplyColorMatrices(AdaptToD50(c->wx, c->wy), to_xyz);
}

}  // namespace gfx
