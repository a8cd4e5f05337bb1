#ifndef PLATFORM_GFX_TEST_COLOR_REFERENCE_H_
#define PLATFORM_GFX_TEST_COLOR_REFERENCE_H_

#include <algorithm>
#include <array>
#include <cmath>

// Colour maths straight from the published standards, in double, for tests to compute the
// values that conversions must give. Linear 1.0 is SDR white throughout.
namespace gfx::test {

using Rgb = std::array<double, 3>;
using Mat3 = std::array<std::array<double, 3>, 3>;

// Chromaticities (x, y) of red, green, blue and the D65 white point every case here shares.
struct Primaries {
  double rx, ry, gx, gy, bx, by;
};
inline constexpr Primaries kBT709Primaries = {0.640, 0.330, 0.300, 0.600, 0.150, 0.060};
inline constexpr Primaries kDisplayP3Primaries = {0.680, 0.320, 0.265, 0.690, 0.150, 0.060};
inline constexpr Primaries kBT2020Primaries = {0.708, 0.292, 0.170, 0.797, 0.131, 0.046};
inline constexpr double kD65x = 0.3127, kD65y = 0.3290;

inline Mat3 Multiply(const Mat3& a, const Mat3& b) {
  Mat3 out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 3; ++k) out[r][c] += a[r][k] * b[k][c];
    }
  }
  return out;
}

inline Rgb Apply(const Mat3& m, const Rgb& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
          m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

inline Mat3 Invert(const Mat3& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  Mat3 out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
    }
  }
  return out;
}

// RGB to XYZ: the primaries' XYZ columns scaled so that RGB (1, 1, 1) is the white point.
inline Mat3 RgbToXyz(const Primaries& p) {
  const Mat3 xyz = {
      {{p.rx / p.ry, p.gx / p.gy, p.bx / p.by},
       {1.0, 1.0, 1.0},
       {(1 - p.rx - p.ry) / p.ry, (1 - p.gx - p.gy) / p.gy, (1 - p.bx - p.by) / p.by}}};
  const Rgb white = {kD65x / kD65y, 1.0, (1 - kD65x - kD65y) / kD65y};
  const Rgb s = Apply(Invert(xyz), white);
  Mat3 out = xyz;
  for (auto& row : out) {
    for (int c = 0; c < 3; ++c) row[c] *= s[c];
  }
  return out;
}

inline Mat3 PrimariesMatrix(const Primaries& src, const Primaries& dst) {
  return Multiply(Invert(RgbToXyz(dst)), RgbToXyz(src));
}

template <typename Fn>
Rgb Map(const Rgb& c, Fn fn) {
  return {fn(c[0]), fn(c[1]), fn(c[2])};
}

// IEC 61966-2-1.
inline double SrgbToLinear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
inline double SrgbFromLinear(double v) {
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// Extended sRGB: the sRGB curve mirrored for negative values and continued past 1.
inline double ExtendedSrgbToLinear(double v) { return std::copysign(SrgbToLinear(std::abs(v)), v); }

// The inverse of the BT.709 (and BT.2020) camera curve.
inline double Bt709ToLinear(double v) {
  return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45);
}

// SMPTE ST 2084: signal to absolute luminance in nits.
inline double PqToNits(double e) {
  const double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
  const double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
  const double p = std::pow(std::clamp(e, 0.0, 1.0), 1 / m2);
  return 10000 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

// BT.2100 HLG inverse OETF: signal to normalised scene light in [0, 1].
inline double HlgToScene(double e) {
  const double a = 0.17883277, b = 1 - 4 * a, c = 0.5 - a * std::log(4 * a);
  return e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
}
// BT.2408 puts HLG's reference (SDR) white at signal 0.75.
inline double HlgToLinear(double e) { return HlgToScene(e) / HlgToScene(0.75); }

// Y'CbCr to R'G'B' by the luma weights; 8-bit limited (16-235, 16-240) or full range.
inline Rgb YuvToRgb(Rgb yuv, double kr, double kb, bool limited) {
  const double y = limited ? (yuv[0] * 255 - 16) / 219 : yuv[0];
  const double cb = limited ? (yuv[1] * 255 - 128) / 224 : yuv[1] - 128.0 / 255;
  const double cr = limited ? (yuv[2] * 255 - 128) / 224 : yuv[2] - 128.0 / 255;
  const double r = y + 2 * (1 - kr) * cr;
  const double b = y + 2 * (1 - kb) * cb;
  return {r, (y - kr * r - kb * b) / (1 - kr - kb), b};
}

// Reinhard's extended operator on the largest component, in units of `max_output`, taking
// `max_input` to `max_output`; the colour is scaled as its largest component.
inline Rgb ToneMap(const Rgb& c, double max_input, double max_output) {
  const double m = std::max({c[0], c[1], c[2]});
  if (m <= 0) return c;
  const double l = m / max_output, w = max_input / max_output;
  const double scale = (l * (1 + l / (w * w)) / (1 + l)) * max_output / m;
  return {c[0] * scale, c[1] * scale, c[2] * scale};
}

// Limited-range codes of a bit depth: 16-235 (chroma 16-240) of 255 at 8 bits, the same codes
// scaled by 4 at 10 bits (64-940 of 1023) and by 16 at 12; black, white and a colour at each.
struct DepthCode {
  int depth;
  double y, u, v;
};
inline constexpr DepthCode kLimitedRangeCodes[] = {
    {8, 16, 128, 128},    {8, 235, 128, 128},    {8, 120, 90, 150},
    {10, 64, 512, 512},   {10, 940, 512, 512},   {10, 502, 300, 700},
    {12, 256, 2048, 2048}, {12, 3760, 2048, 2048}, {12, 2000, 1500, 2600}};

// The code as samples of its depth, from 0 to 1.
inline Rgb Normalized(const DepthCode& c) {
  const double max = std::ldexp(1.0, c.depth) - 1;
  return {c.y / max, c.u / max, c.v / max};
}

// What a BT.709 limited-range code shows on an sRGB display, sRGB-encoded and unclamped: a
// deeper code decodes as the 8-bit code it scales.
inline Rgb Bt709LimitedToSrgb(const DepthCode& c) {
  const double to_8_bit = 255 * std::ldexp(1.0, c.depth - 8);
  return Map(Map(YuvToRgb({c.y / to_8_bit, c.u / to_8_bit, c.v / to_8_bit}, 0.2126, 0.0722,
                          /*limited=*/true),
                 Bt709ToLinear),
             SrgbFromLinear);
}

}  // namespace gfx::test

#endif  // PLATFORM_GFX_TEST_COLOR_REFERENCE_H_
