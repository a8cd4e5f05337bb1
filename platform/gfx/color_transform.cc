/*
 * Converts colours from one ColorSpace to another through a list of steps that is built once and
 * then run on each colour. NewColorTransform lines the steps up as decoding to full-range RGB,
 * curve to linear light, change of primaries, optional tone mapping, curve back, and encoding for
 * the destination. Steps with no effect are left out, and inputs it cannot handle give an empty
 * list, which leaves colours unchanged. The order matters because primaries can only be mixed in
 * linear light. PQ and HLG are scaled there so that 1.0 means SDR white, as it does for SDR
 * curves.
 */
#include "platform/gfx/color_transform.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/gfx/color_primaries.h"
#include "platform/gfx/color_transform_step.h"

namespace gfx {

namespace {

using PrimaryID = ColorSpace::PrimaryID;
using TransferID = ColorSpace::TransferID;
using MatrixID = ColorSpace::MatrixID;
using RangeID = ColorSpace::RangeID;
using Step = ColorTransformStep;

using Mat3 = ColorMatrix3;

// Going to XYZ and back through an inverse leaves small rounding errors even when both primaries
// are the same, hence the tolerance.
bool IsIdentityMatrix(const Mat3& m) {
  for (int i = 0; i < 9; ++i) {
    if (std::abs(m[i] - kIdentityColorMatrix3[i]) > 1e-6) return false;
  }
  return true;
}

// ---- Primaries.

std::optional<Mat3> PrimariesToXYZD50(const ColorSpace& space) {
  if (space.primaries() == PrimaryID::kXYZ_D50) return kIdentityColorMatrix3;
  if (space.primaries() == PrimaryID::kCustom) {
    Mat3 m;
    // Copied one by one because the elements widen from float to double. The matrix is not checked
    // here; as a destination it must have an inverse, which NewColorTransform finds out when it
    // inverts it.
    for (int i = 0; i < 9; ++i) m[i] = space.custom_primary_matrix()[i];
    return m;
  }
  return StandardPrimariesToXYZD50(space.primaries());
}

// ---- Transfer functions.

constexpr ColorSpace::TransferParams kSRGBParams = {
    2.4f, 1.f / 1.055f, 0.055f / 1.055f, 1.f / 12.92f, 0.04045f, 0.f, 0.f};
// The two parts meet at encoded 0.081, where the linear one gives 0.081 / 4.5 = 0.018.
constexpr ColorSpace::TransferParams kBT709Params = {
    1.f / 0.45f, 1.f / 1.099f, 0.099f / 1.099f, 1.f / 4.5f, 0.081f, 0.f, 0.f};
constexpr ColorSpace::TransferParams kSMPTE240MParams = {
    1.f / 0.45f, 1.f / 1.1115f, 0.1115f / 1.1115f, 1.f / 4.f, 0.0913f, 0.f, 0.f};

// A pure power curve. With d = 0 every magnitude takes the power part in ToLinear, and c = 0 makes
// FromLinear do the same. Gamma(2.2f) decodes 0.5 to about 0.218.
constexpr ColorSpace::TransferParams Gamma(float g) { return {g, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f}; }

// Encoded 0.75 is HLG's reference white.
constexpr float kHLGReferenceWhite = 0.26496256f;

// Picks the curve for a transfer id. The same object serves both directions, ToLinear for a source
// and FromLinear for a destination, so its parameters must be invertible; nullopt makes
// NewColorTransform fall back to identity.
std::optional<TransferFunction> TransferOf(const ColorSpace& space,
                                           const ColorTransform::Options& options) {
  TransferFunction fn;
  switch (space.transfer()) {
    case TransferID::kSRGB:
    case TransferID::kSRGBHDR:
    case TransferID::kIEC61966_2_4:
      fn.params = kSRGBParams;
      return fn;
    case TransferID::kBT709:
    case TransferID::kSMPTE170M:
    case TransferID::kBT2020_10:
    case TransferID::kBT2020_12:
    case TransferID::kBT1361Ecg:
      fn.params = kBT709Params;
      return fn;
    case TransferID::kSMPTE240M:
      fn.params = kSMPTE240MParams;
      return fn;
    case TransferID::kBT709Apple:
      fn.params = Gamma(1.961f);
      return fn;
    case TransferID::kGamma18:
      fn.params = Gamma(1.8f);
      return fn;
    case TransferID::kGamma22:
      fn.params = Gamma(2.2f);
      return fn;
    case TransferID::kGamma24:
      fn.params = Gamma(2.4f);
      return fn;
    case TransferID::kGamma28:
      fn.params = Gamma(2.8f);
      return fn;
    case TransferID::kSMPTEST428_1:
      // The factor 52.37 / 48 belongs outside the power. Taking its 2.6th root lets it sit in a,
      // since (a * x)^2.6 = 52.37 / 48 * x^2.6.
      fn.params = {2.6f, std::pow(52.37f / 48.f, 1.f / 2.6f), 0.f, 0.f, 0.f, 0.f, 0.f};
      return fn;
    case TransferID::kLinear:
    case TransferID::kLinearHDR:
      // The default-constructed function stands for linear light.
      return fn;
    case TransferID::kCustom:
    case TransferID::kCustomHDR:
    case TransferID::kPiecewiseHDR:
      fn.params = space.transfer_params();
      for (float p : fn.params) {
        if (!std::isfinite(p)) return std::nullopt;
      }
      // Both directions divide by the exponent and the slope.
      if (fn.params[0] <= 0.f || fn.params[1] <= 0.f) return std::nullopt;
      return fn;
    case TransferID::kPQ: {
      const float sdr_white = options.sdr_max_luminance_nits;
      fn.type = TransferFunction::Type::kPQ;
      // PQ's peak is 10000 nits, so dividing by SDR white puts 1.0 at SDR white: with 203 nits the
      // peak is about 49.3. A level that is zero, negative or not finite falls back to the
      // default.
      fn.scale = 10000.f / (std::isfinite(sdr_white) && sdr_white > 0.f
                                ? sdr_white
                                : ColorSpace::kDefaultSDRWhiteLevel);
      return fn;
    }
    case TransferID::kHLG:
      fn.type = TransferFunction::Type::kHLG;
      // Encoded 0.75 then decodes to 1.0, and encoded 1.0 to about 3.77.
      fn.scale = 1.f / kHLGReferenceWhite;
      return fn;
    default:
      // Logarithmic transfers have no exact inverse near 0; they are rare enough to go as sRGB.
      fn.params = kSRGBParams;
      return fn;
  }
}

// ---- YUV matrices.

bool IsYuvMatrix(MatrixID matrix) { return matrix != MatrixID::kRGB; }

// Row-major 3x4: encoded (Y, U, V) or (R, G, B) at the given range to full-range RGB.
std::array<double, 12> DecodeMatrix(const ColorSpace& space, int bit_depth) {
  // The largest code and the factor from 8-bit levels to this depth: 255 and 1 for 8 bits, 1023
  // and 4 for 10 bits.
  const double max = std::ldexp(1.0, bit_depth) - 1.0;
  const double step = std::ldexp(1.0, bit_depth - 8);
  const bool yuv = IsYuvMatrix(space.matrix());
  const bool limited =
      space.range() == RangeID::kLimited || (space.range() == RangeID::kDerived && yuv);
  // Per input channel: value' = (value - offset) * scale.
  double scale[3], offset[3];
  for (int i = 0; i < 3; ++i) {
    // GBR holds three colour channels and no chroma, so its second and third channels use the luma
    // levels.
    const bool chroma = yuv && i > 0 && space.matrix() != MatrixID::kGBR;
    if (limited) {
      // For 8-bit luma the scale is 255 / 219 and the offset 16 / 255, so code 16 becomes 0 and
      // 235 becomes 1. Chroma code 128 becomes 0 and 240 becomes 0.5.
      scale[i] = max / ((chroma ? 224.0 : 219.0) * step);
      offset[i] = (chroma ? 128.0 : 16.0) * step / max;
    } else {
      scale[i] = 1.0;
      // Neutral chroma is the code 128 of 255, not exactly 0.5, so the offset comes from the code
      // to make grey decode to zero chroma.
      offset[i] = chroma ? std::ldexp(1.0, bit_depth - 1) / max : 0.0;
    }
  }
  Mat3 to_rgb = kIdentityColorMatrix3;
  switch (space.matrix()) {
    case MatrixID::kRGB:
      break;
    case MatrixID::kGBR:
      // Stored as G, B, R.
      to_rgb = {0, 0, 1, 1, 0, 0, 0, 1, 0};
      break;
    case MatrixID::kYCOCG:
      // Stored as Y, Cg, Co.
      to_rgb = {1, -1, 1, 1, 1, 0, 1, -1, -1};
      break;
    default: {
      // BT.709 luma weights, kept unless a case below replaces them.
      double kr = 0.2126, kb = 0.0722;
      switch (space.matrix()) {
        case MatrixID::kFCC:
          kr = 0.30, kb = 0.11;
          break;
        case MatrixID::kBT470BG:
        case MatrixID::kSMPTE170M:
          kr = 0.299, kb = 0.114;
          break;
        case MatrixID::kSMPTE240M:
          kr = 0.212, kb = 0.087;
          break;
        // The constant-luminance and YDzDx forms are taken as BT.2020's non-constant one,
        // which shares their luma weights.
        case MatrixID::kBT2020_NCL:
        case MatrixID::kBT2020_CL:
        case MatrixID::kYDZDX:
          kr = 0.2627, kb = 0.0593;
          break;
        default:
          break;
      }
      const double kg = 1.0 - kr - kb;
      // Solves Y = kr * R + kg * G + kb * B with U and V as scaled B - Y and R - Y. For BT.709, R
      // = Y + 1.5748 * V and B = Y + 1.8556 * U. The first column is 1, so zero chroma gives R = G
      // = B = Y.
      to_rgb = {1.0,
                0.0,
                2.0 * (1.0 - kr),
                1.0,
                -2.0 * kb * (1.0 - kb) / kg,
                -2.0 * kr * (1.0 - kr) / kg,
                1.0,
                2.0 * (1.0 - kb),
                0.0};
      break;
    }
  }
  std::array<double, 12> out{};
  for (int r = 0; r < 3; ++r) {
    double translate = 0.0;
    for (int c = 0; c < 3; ++c) {
      out[r * 4 + c] = to_rgb[r * 3 + c] * scale[c];
      // Folds the offsets into the fourth column, since M * (v - offset) equals M * v minus M *
      // offset.
      translate -= to_rgb[r * 3 + c] * scale[c] * offset[c];
    }
    out[r * 4 + 3] = translate;
  }
  return out;
}

// The inverse of an affine 3x4 matrix; nullopt when it is singular.
std::optional<std::array<double, 12>> InvertAffine(const std::array<double, 12>& m) {
  const Mat3 linear = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
  const std::optional<Mat3> inverse = InvertColorMatrix(linear);
  if (!inverse) return std::nullopt;
  std::array<double, 12> out{};
  for (int r = 0; r < 3; ++r) {
    double translate = 0.0;
    for (int c = 0; c < 3; ++c) {
      out[r * 4 + c] = (*inverse)[r * 3 + c];
      // Solving y = M * v + t for v gives the inverse times y minus the inverse times t, so the
      // new translation is the second term.
      translate -= (*inverse)[r * 3 + c] * m[c * 4 + 3];
    }
    out[r * 4 + 3] = translate;
  }
  return out;
}

bool IsIdentityMatrix(const std::array<double, 12>& m) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      // The fourth column must be 0, as r never equals 3; a pure shift therefore does not count as
      // identity.
      if (std::abs(m[r * 4 + c] - (r == c ? 1.0 : 0.0)) > 1e-6) return false;
    }
  }
  return true;
}

// Drops identities, so callers can add a matrix without checking it first, and plain full-range
// RGB adds no step for decoding or encoding.
void AddMatrix(std::vector<Step>& steps, const std::array<double, 12>& m) {
  if (IsIdentityMatrix(m)) return;
  Step step;
  step.kind = Step::Kind::kMatrix;
  for (int i = 0; i < 12; ++i) step.matrix[i] = static_cast<float>(m[i]);
  steps.push_back(step);
}

std::array<double, 12> Affine(const Mat3& m) {
  return {m[0], m[1], m[2], 0.0, m[3], m[4], m[5], 0.0, m[6], m[7], m[8], 0.0};
}

bool IsPQOrHLG(const ColorSpace& space) {
  return space.transfer() == TransferID::kPQ || space.transfer() == TransferID::kHLG;
}

}  // namespace

// ---- TransferFunction.

float TransferFunction::ToLinear(float encoded) const {
  // The curve is mirrored around zero, so negative values, which stand for colours outside the
  // gamut, keep their sign and survive a round trip.
  const float sign = encoded < 0.f ? -1.f : 1.f;
  const float x = std::abs(encoded);
  float y = x;
  switch (type) {
    case Type::kParametric: {
      const auto& [g, a, b, c, d, e, f] = params;
      // The clamp keeps pow from a negative base, which would give NaN for a fractional exponent.
      y = x >= d ? std::pow(std::max(a * x + b, 0.f), g) + e : c * x + f;
      break;
    }
    case Type::kPQ: {
      // Past 1.0 the curve's denominator heads for zero and below it.
      const float p = std::pow(std::min(x, 1.f), 1.f / kPQm2);
      y = std::pow(std::max(p - kPQc1, 0.f) / (kPQc2 - kPQc3 * p), 1.f / kPQm1) * scale;
      break;
    }
    case Type::kHLG:
      // The parts meet at 0.5, where 0.25 / 3 = 1 / 12.
      y = (x <= 0.5f ? x * x / 3.f : (std::exp((x - kHLGc) / kHLGa) + kHLGb) / 12.f) * scale;
      break;
  }
  return sign * y;
}

float TransferFunction::FromLinear(float linear) const {
  const float sign = linear < 0.f ? -1.f : 1.f;
  const float y = std::abs(linear);
  float x = y;
  switch (type) {
    case Type::kParametric: {
      const auto& [g, a, b, c, d, e, f] = params;
      // The joint on the linear side is the linear part's value at d, for sRGB 0.04045 / 12.92 or
      // about 0.0031. Testing c == 0 keeps the other branch from dividing by zero.
      if (y >= c * d + f || c == 0.f)
        x = (std::pow(std::max(y - e, 0.f), 1.f / g) - b) / a;
      else
        x = (y - f) / c;
      break;
    }
    case Type::kPQ: {
      // Undoes the scale first: with SDR white at 203 nits, linear 1.0 becomes 0.0203 of the peak
      // and encodes to about 0.58.
      const float p = std::pow(y / scale, kPQm1);
      x = std::pow((kPQc1 + kPQc2 * p) / (1.f + kPQc3 * p), kPQm2);
      break;
    }
    case Type::kHLG: {
      const float e = y / scale;
      // The switch at 1 / 12 matches encoded 0.5 in ToLinear, as sqrt(3 / 12) = 0.5.
      x = e <= 1.f / 12.f ? std::sqrt(3.f * e) : kHLGa * std::log(12.f * e - kHLGb) + kHLGc;
      break;
    }
  }
  return sign * x;
}

// Returns the factor to multiply a colour by, given its largest channel m. It is near 1 for dark
// colours and brings max_input to exactly max_output: with 4 and 2, m = 4 gives (1 + 2 / 4) / (1 +
// 2) = 0.5, hence 2. max_output must be above zero.
float ToneMapScale(float m, float max_input, float max_output) {
  const float x = m / max_output;
  const float relative_max = max_input / max_output;
  return (1.f + x / (relative_max * relative_max)) / (1.f + x);
}

// ---- ColorTransform.

std::unique_ptr<ColorTransform> ColorTransform::NewColorTransform(const ColorSpace& src,
                                                                  const ColorSpace& dst,
                                                                  const Options& options) {
  std::vector<Step> steps;
  // An empty step list. The paths that give up return this instead of null.
  auto identity = [] { return std::unique_ptr<ColorTransform>(new ColorTransform({})); };
  if (!src.IsValid() || !dst.IsValid() || src == dst) return identity();
  const int src_depth = std::clamp(options.src_bit_depth, 8, 16);
  const int dst_depth = std::clamp(options.dst_bit_depth, 8, 16);

  const std::optional<Mat3> src_to_xyz = PrimariesToXYZD50(src);
  const std::optional<Mat3> dst_to_xyz = PrimariesToXYZD50(dst);
  std::optional<Mat3> xyz_to_dst;
  if (dst_to_xyz) xyz_to_dst = InvertColorMatrix(*dst_to_xyz);
  const std::optional<TransferFunction> src_fn = TransferOf(src, options);
  const std::optional<TransferFunction> dst_fn = TransferOf(dst, options);
  // Encoding is the inverse of the destination's decoding, so one function defines both
  // directions.
  const std::optional<std::array<double, 12>> encode = InvertAffine(DecodeMatrix(dst, dst_depth));
  if (!src_to_xyz || !xyz_to_dst || !src_fn || !dst_fn || !encode) return identity();

  AddMatrix(steps, DecodeMatrix(src, src_depth));
  // The right-hand matrix acts first: source RGB to XYZ, then XYZ to destination RGB.
  const Mat3 primaries = MultiplyColorMatrices(*xyz_to_dst, *src_to_xyz);
  const bool tone_map = options.tone_map_pq_and_hlg_to_dst && IsPQOrHLG(src);
  // With equal curves and the same primaries, decoding and encoding again would cancel out, so the
  // trip through linear light is skipped. Tone mapping needs linear light and forces it.
  if (!(*src_fn == *dst_fn) || !IsIdentityMatrix(primaries) || tone_map) {
    Step to_linear;
    to_linear.kind = Step::Kind::kToLinear;
    to_linear.transfer = *src_fn;
    steps.push_back(to_linear);
    AddMatrix(steps, Affine(primaries));
    // The scale is the linear value of encoded 1.0, so it is the source's peak in multiples of SDR
    // white.
    const float max_input = src_fn->scale;
    const float max_output = options.dst_max_luminance_relative;
    // The curve is left out when the display already reaches the source's peak. It comes after the
    // primaries, so it sees the destination's channels.
    if (tone_map && std::isfinite(max_output) && max_output > 0.f && max_input > max_output) {
      Step curve;
      curve.kind = Step::Kind::kToneMap;
      curve.max_input = max_input;
      curve.max_output = max_output;
      steps.push_back(curve);
    }
    Step from_linear;
    from_linear.kind = Step::Kind::kFromLinear;
    from_linear.transfer = *dst_fn;
    steps.push_back(from_linear);
  }
  AddMatrix(steps, *encode);
  // One infinite coefficient would spread into the other channels, so the whole list is given up
  // rather than the single step.
  for (const Step& step : steps) {
    for (float v : step.matrix) {
      if (!std::isfinite(v)) return identity();
    }
  }
  // Decoding then encoding by the same matrix cancels out.
  if (steps.size() == 2 && steps[0].kind == Step::Kind::kMatrix &&
      steps[1].kind == Step::Kind::kMatrix) {
    // The product of the second matrix and the first, with the second's own translation added in
    // the last column. Spaces that differ only in transfer ids with the same curve can end up
    // here. If the bit depths differ, limited-range black sits at 16 / 255 on one side and 64 /
    // 1023 on the other, so the two steps stay.
    std::array<double, 12> combined{};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) {
        double v = c == 3 ? steps[1].matrix[r * 4 + 3] : 0.0;
        for (int k = 0; k < 3; ++k)
          v += double{steps[1].matrix[r * 4 + k]} * steps[0].matrix[k * 4 + c];
        combined[r * 4 + c] = v;
      }
    }
    if (IsIdentityMatrix(combined)) steps.clear();
  }
  return std::unique_ptr<ColorTransform>(new ColorTransform(std::move(steps)));
}

ColorTransform::ColorTransform(std::vector<ColorTransformStep> steps) : steps_(std::move(steps)) {}

ColorTransform::~ColorTransform() = default;

// Converts the colours in place, applying the steps to each one in list order; an empty list
// writes the values back as they were.
void ColorTransform::Transform(TriStim* colors, size_t num) const {
  for (size_t i = 0; i < num; ++i) {
    float v[3] = {colors[i].x(), colors[i].y(), colors[i].z()};
    for (const Step& step : steps_) {
      switch (step.kind) {
        case Step::Kind::kMatrix: {
          // Each row reads all three inputs, so results are kept apart until the last row is done.
          float out[3];
          for (int r = 0; r < 3; ++r) {
            out[r] = step.matrix[r * 4] * v[0] + step.matrix[r * 4 + 1] * v[1] +
                     step.matrix[r * 4 + 2] * v[2] + step.matrix[r * 4 + 3];
          }
          std::copy(out, out + 3, v);
          break;
        }
        case Step::Kind::kToLinear:
          for (float& c : v) c = step.transfer.ToLinear(c);
          break;
        case Step::Kind::kFromLinear:
          for (float& c : v) c = step.transfer.FromLinear(c);
          break;
        case Step::Kind::kToneMap: {
          // One factor from the largest channel scales all three, which keeps their ratios and so
          // the hue. Colours with no positive channel are skipped, as a negative m could bring the
          // divisor 1 + x to zero.
          const float m = std::max({v[0], v[1], v[2]});
          if (m > 0.f) {
            const float scale = ToneMapScale(m, step.max_input, step.max_output);
            for (float& c : v) c *= scale;
          }
          break;
        }
      }
    }
    colors[i].SetPoint(v[0], v[1], v[2]);
  }
}

}  // namespace gfx
