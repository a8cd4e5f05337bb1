/*
 * Converts a ColorSpace to an SkColorSpace by two independent lookups, one for the decoding curve
 * and one for the matrix from RGB to XYZ D50, and joins the two with SkColorSpace::MakeRGB. Either
 * lookup may answer nullopt, and then the result is null rather than an approximation. The BT.709
 * gamut and the sRGB curve come from the library's own sRGB object, while other standard gamuts
 * come from StandardPrimariesToXYZD50.
 */
#include <optional>

#include "platform/gfx/color_primaries.h"
#include "platform/gfx/color_space.h"
#include "platform/skia/sk_color_space.h"

namespace gfx {
namespace {

// Both sides are row-major, so m[5] goes to vals[1][2]; the values narrow from double to float.
skcms_Matrix3x3 ToSkcms(const ColorMatrix3& m) {
  skcms_Matrix3x3 out;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out.vals[i][j] = static_cast<float>(m[i * 3 + j]);
  }
  return out;
}

std::optional<skcms_Matrix3x3> GetGamut(const ColorSpace& space) {
  using P = ColorSpace::PrimaryID;
  switch (space.primaries()) {
    case P::kBT709:
      // Taken from the library instead of computed, so that the values match MakeSRGB's exactly
      // and not just within rounding.
      return SkColorSpace::MakeSRGB()->toXYZD50();
    case P::kXYZ_D50:
      return skcms_Matrix3x3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    case P::kCustom: {
      const auto& m = space.custom_primary_matrix();
      return skcms_Matrix3x3{{{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}}};
    }
    default: {
      const std::optional<ColorMatrix3> m = StandardPrimariesToXYZD50(space.primaries());
      if (!m) return std::nullopt;
      return ToSkcms(*m);
    }
  }
}

// The decoding function (encoded value to linear light) of the transfer.
std::optional<skcms_TransferFunction> GetTransferFn(const ColorSpace& space) {
  using T = ColorSpace::TransferID;
  constexpr float kRec709Gamma = 1 / 0.45f;
  switch (space.transfer()) {
    case T::kSRGB:
    case T::kSRGBHDR:
    case T::kIEC61966_2_4:
      // The extended form shares the plain curve, so the function returned here does not tell the
      // two apart.
      return SkColorSpace::MakeSRGB()->transferFn();
    case T::kLinear:
    case T::kLinearHDR:
      return skcms_TransferFunction{1, 1, 0, 0, 0, 0, 0};
    case T::kGamma18:
      return skcms_TransferFunction{1.8f, 1, 0, 0, 0, 0, 0};
    case T::kBT709Apple:
      return skcms_TransferFunction{1.961f, 1, 0, 0, 0, 0, 0};
    case T::kGamma22:
      return skcms_TransferFunction{2.2f, 1, 0, 0, 0, 0, 0};
    case T::kGamma24:
      return skcms_TransferFunction{2.4f, 1, 0, 0, 0, 0, 0};
    case T::kGamma28:
      return skcms_TransferFunction{2.8f, 1, 0, 0, 0, 0, 0};
    case T::kBT709:
    case T::kSMPTE170M:
    case T::kBT2020_10:
    case T::kBT2020_12:
      // The order is {g, a, b, c, d, e, f}. At the joint x = 0.081 the linear part gives 0.081 /
      // 4.5 = 0.018, and the power part gives nearly the same.
      return skcms_TransferFunction{
          kRec709Gamma, 1 / 1.099f, 0.099f / 1.099f, 1 / 4.5f, 0.081f, 0, 0};
    case T::kSMPTE240M:
      return skcms_TransferFunction{
          kRec709Gamma, 1 / 1.1115f, 0.1115f / 1.1115f, 1 / 4.0f, 0.0913f, 0, 0};
    case T::kCustom:
    case T::kCustomHDR: {
      const auto& p = space.transfer_params();
      return skcms_TransferFunction{p[0], p[1], p[2], p[3], p[4], p[5], p[6]};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

sk_sp<SkColorSpace> ColorSpace::ToSkColorSpace() const {
  if (!IsValid()) return nullptr;
  std::optional<skcms_TransferFunction> transfer = GetTransferFn(*this);
  std::optional<skcms_Matrix3x3> gamut = GetGamut(*this);
  if (!transfer || !gamut) return nullptr;
  return SkColorSpace::MakeRGB(*transfer, *gamut);
}

}  // namespace gfx
