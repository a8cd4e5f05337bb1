#ifndef PLATFORM_GFX_COLOR_SPACE_H_
#define PLATFORM_GFX_COLOR_SPACE_H_

#include <array>
#include <cstdint>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/gfx/content_color_usage.h"
#include "platform/skia/sk_ref_cnt.h"

class SkColorSpace;

namespace gfx {

// A colour space described by ids for its primaries, transfer function, YUV matrix and range,
// with explicit values for custom primaries and custom transfer functions. The default value is
// invalid (no colour space known).
class LOOM_PLATFORM_EXPORT ColorSpace {
 public:
  enum class PrimaryID : uint8_t {
    kInvalid,
    kBT709,
    kBT470M,
    kBT470BG,
    kSMPTE170M,
    kSMPTE240M,
    kFilm,
    kBT2020,
    kSMPTEST428_1,
    kSMPTEST431_2,
    kSMPTEST432_1,
    kXYZ_D50,
    kAdobeRGB,
    kAppleGenericRGB,
    kWideGamutColorSpin,
    // Primaries given by `custom_primary_matrix`.
    kCustom,
    kMaxValue = kCustom,
  };

  enum class TransferID : uint8_t {
    kInvalid,
    kBT709,
    kBT709Apple,
    kGamma18,
    kGamma22,
    kGamma24,
    kGamma28,
    kSMPTE170M,
    kSMPTE240M,
    kLinear,
    kLog,
    kLogSqrt,
    kIEC61966_2_4,
    kBT1361Ecg,
    kSRGB,
    kBT2020_10,
    kBT2020_12,
    kPQ,
    kSMPTEST428_1,
    kHLG,
    // sRGB and linear extended beyond 1.0 for content brighter than SDR white.
    kSRGBHDR,
    kLinearHDR,
    // The parametric function given by `transfer_params`; the HDR form is not clamped at 1.0.
    kCustom,
    kCustomHDR,
    // A piecewise function given by `transfer_params`; not clamped at 1.0.
    kPiecewiseHDR,
    kMaxValue = kPiecewiseHDR,
  };

  enum class MatrixID : uint8_t {
    kInvalid,
    kRGB,
    kBT709,
    kFCC,
    kBT470BG,
    kSMPTE170M,
    kSMPTE240M,
    kYCOCG,
    kBT2020_NCL,
    kBT2020_CL,
    kYDZDX,
    kGBR,
    kMaxValue = kGBR,
  };

  enum class RangeID : uint8_t {
    kInvalid,
    // Video levels (16..235 for 8-bit luma).
    kLimited,
    kFull,
    // Full for RGB, limited for YUV.
    kDerived,
    kMaxValue = kDerived,
  };

  // Row-major 3x3 matrix from the primaries' RGB to XYZ (D50).
  using PrimaryMatrix = std::array<float, 9>;
  // Parametric transfer function: y = (a*x + b)^g + e for x >= d, else y = c*x + f; stored as
  // {g, a, b, c, d, e, f}.
  using TransferParams = std::array<float, 7>;

  // The SDR white level assumed when the display does not say, in nits.
  static constexpr float kDefaultSDRWhiteLevel = 203.f;
  // The luminance of 1.0 in scRGB linear, in nits.
  static constexpr float kSCRGBWhiteLevel = 80.f;

  constexpr ColorSpace() = default;
  constexpr ColorSpace(PrimaryID primaries, TransferID transfer, MatrixID matrix = MatrixID::kRGB,
                       RangeID range = RangeID::kFull)
      : primaries_(primaries), transfer_(transfer), matrix_(matrix), range_(range) {}
  constexpr ColorSpace(PrimaryID primaries, TransferID transfer, MatrixID matrix, RangeID range,
                       const PrimaryMatrix& custom_primary_matrix,
                       const TransferParams& transfer_params)
      : primaries_(primaries),
        transfer_(transfer),
        matrix_(matrix),
        range_(range),
        custom_primary_matrix_(custom_primary_matrix),
        transfer_params_(transfer_params) {}

  // RGB colour spaces with custom primaries and/or a custom transfer function.
  static ColorSpace CreateCustom(const PrimaryMatrix& to_xyz_d50, const TransferParams& transfer);
  static ColorSpace CreateCustom(const PrimaryMatrix& to_xyz_d50, TransferID transfer);

  static constexpr ColorSpace CreateSRGB() {
    return ColorSpace(PrimaryID::kBT709, TransferID::kSRGB);
  }
  static constexpr ColorSpace CreateSRGBLinear() {
    return ColorSpace(PrimaryID::kBT709, TransferID::kLinear);
  }
  // sRGB extended past 1.0 for HDR; negative values reach outside the sRGB gamut.
  static constexpr ColorSpace CreateExtendedSRGB() {
    return ColorSpace(PrimaryID::kBT709, TransferID::kSRGBHDR);
  }
  // scRGB: linear with sRGB primaries, unbounded, 1.0 = kSCRGBWhiteLevel nits.
  static constexpr ColorSpace CreateSCRGBLinear() {
    return ColorSpace(PrimaryID::kBT709, TransferID::kLinearHDR);
  }
  static constexpr ColorSpace CreateHDR10() {
    return ColorSpace(PrimaryID::kBT2020, TransferID::kPQ);
  }
  static constexpr ColorSpace CreateHLG() {
    return ColorSpace(PrimaryID::kBT2020, TransferID::kHLG);
  }
  // BT.709 video: limited-range YUV.
  static constexpr ColorSpace CreateREC709() {
    return ColorSpace(PrimaryID::kBT709, TransferID::kBT709, MatrixID::kBT709, RangeID::kLimited);
  }

  PrimaryID primaries() const { return primaries_; }
  TransferID transfer() const { return transfer_; }
  MatrixID matrix() const { return matrix_; }
  RangeID range() const { return range_; }
  const PrimaryMatrix& custom_primary_matrix() const { return custom_primary_matrix_; }
  const TransferParams& transfer_params() const { return transfer_params_; }

  bool IsValid() const;
  // Whether values above SDR white can be represented.
  bool IsHDR() const;
  // Whether pixels can be blended in this space as stored; false for the perceptual HDR
  // encodings, which must be composited in another space and converted afterwards.
  bool IsSuitableForBlending() const;
  ContentColorUsage GetContentColorUsage() const;

  // The same primaries and transfer as RGB at full range. Invalid stays invalid.
  ColorSpace GetAsFullRangeRGB() const;
  // Relative to a display that shows SDR white at `sdr_white_level` nits. Only scRGB linear
  // content is absolute (1.0 is kSCRGBWhiteLevel nits): it becomes a custom linear HDR transfer
  // scaled so that 1.0 is SDR white. Every other space returns unchanged: SDR and extended-sRGB
  // content already takes 1.0 as SDR white, and PQ and HLG leave the white level to the colour
  // transform.
  ColorSpace GetWithSDRWhiteLevel(float sdr_white_level) const;

  // The drawing library's form of the primaries and transfer function (the YUV matrix and range
  // do not take part); null when the space is invalid or has no parametric form there (PQ, HLG,
  // log and piecewise transfers, or primaries without known chromaticities).
  sk_sp<SkColorSpace> ToSkColorSpace() const;

  std::string ToString() const;

  // Custom values compare by their bits, so that every value (NaN included) equals itself and
  // the ordering stays strict when colour spaces key a map.
  friend bool operator==(const ColorSpace& a, const ColorSpace& b);
  friend bool operator<(const ColorSpace& a, const ColorSpace& b);

 private:
  PrimaryID primaries_ = PrimaryID::kInvalid;
  TransferID transfer_ = TransferID::kInvalid;
  MatrixID matrix_ = MatrixID::kInvalid;
  RangeID range_ = RangeID::kInvalid;
  PrimaryMatrix custom_primary_matrix_ = {};
  TransferParams transfer_params_ = {};
};

// Exported beside the class, as a friend declaration cannot carry the attribute.
LOOM_PLATFORM_EXPORT bool operator==(const ColorSpace& a, const ColorSpace& b);
LOOM_PLATFORM_EXPORT bool operator<(const ColorSpace& a, const ColorSpace& b);

}  // namespace gfx

#endif  // PLATFORM_GFX_COLOR_SPACE_H_
