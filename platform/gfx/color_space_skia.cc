#include <optional>

#include "platform/gfx/color_space.h"
#include "platform/skia/sk_color_space.h"

namespace gfx {
namespace {

struct Chromaticities {
  float rx, ry, gx, gy, bx, by, wx, wy;
};

constexpr float kD65X = 0.3127f, kD65Y = 0.3290f;
constexpr float kIlluminantCX = 0.310f, kIlluminantCY = 0.316f;

std::optional<Chromaticities> GetChromaticities(ColorSpace::PrimaryID id) {
  using P = ColorSpace::PrimaryID;
  switch (id) {
    case P::kBT470M:
      return Chromaticities{0.67f, 0.33f, 0.21f, 0.71f, 0.14f, 0.08f, kIlluminantCX, kIlluminantCY};
    case P::kBT470BG:
      return Chromaticities{0.64f, 0.33f, 0.29f, 0.60f, 0.15f, 0.06f, kD65X, kD65Y};
    case P::kSMPTE170M:
    case P::kSMPTE240M:
      return Chromaticities{0.630f, 0.340f, 0.310f, 0.595f, 0.155f, 0.070f, kD65X, kD65Y};
    case P::kFilm:
      return Chromaticities{0.681f, 0.319f, 0.243f, 0.692f, 0.145f, 0.049f, kIlluminantCX,
                            kIlluminantCY};
    case P::kBT2020:
      return Chromaticities{0.708f, 0.292f, 0.170f, 0.797f, 0.131f, 0.046f, kD65X, kD65Y};
    case P::kSMPTEST428_1:
      return Chromaticities{1, 0, 0, 1, 0, 0, 1 / 3.f, 1 / 3.f};
    case P::kSMPTEST431_2:
      return Chromaticities{0.680f, 0.320f, 0.265f, 0.690f, 0.150f, 0.060f, 0.314f, 0.351f};
    case P::kSMPTEST432_1:
      return Chromaticities{0.680f, 0.320f, 0.265f, 0.690f, 0.150f, 0.060f, kD65X, kD65Y};
    case P::kAdobeRGB:
      return Chromaticities{0.64f, 0.33f, 0.21f, 0.71f, 0.15f, 0.06f, kD65X, kD65Y};
    case P::kAppleGenericRGB:
      return Chromaticities{0.625f, 0.340f, 0.280f, 0.595f, 0.155f, 0.070f, kD65X, kD65Y};
    default:
      return std::nullopt;
  }
}

using Matrix = double[3][3];

void Multiply(const Matrix& a, const Matrix& b, Matrix& out) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
  }
}

bool Invert(const Matrix& m, Matrix& out) {
  double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (det == 0) return false;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      out[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
    }
  }
  return true;
}

// RGB to XYZ for the primaries, adapted from their white to D50 by the Bradford transform.
std::optional<skcms_Matrix3x3> ToXYZD50(const Chromaticities& c) {
  const Matrix primaries = {{c.rx / c.ry, c.gx / c.gy, c.bx / c.by},
                            {1, 1, 1},
                            {(1 - c.rx - c.ry) / c.ry, (1 - c.gx - c.gy) / c.gy,
                             (1 - c.bx - c.by) / c.by}};
  Matrix inverse;
  if (!Invert(primaries, inverse)) return std::nullopt;
  const double white[3] = {c.wx / c.wy, 1, (1 - c.wx - c.wy) / c.wy};
  Matrix to_xyz;
  for (int i = 0; i < 3; ++i) {
    double scale = inverse[i][0] * white[0] + inverse[i][1] * white[1] + inverse[i][2] * white[2];
    for (int row = 0; row < 3; ++row) to_xyz[row][i] = primaries[row][i] * scale;
  }
  const Matrix bradford = {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367},
                           {0.0389, -0.0685, 1.0296}};
  Matrix bradford_inverse;
  Invert(bradford, bradford_inverse);
  const double d50[3] = {0.96422, 1, 0.82521};
  double cone_src[3], cone_dst[3];
  for (int i = 0; i < 3; ++i) {
    cone_src[i] = bradford[i][0] * white[0] + bradford[i][1] * white[1] + bradford[i][2] * white[2];
    cone_dst[i] = bradford[i][0] * d50[0] + bradford[i][1] * d50[1] + bradford[i][2] * d50[2];
  }
  Matrix scaled = {};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) scaled[i][j] = bradford[i][j] * cone_dst[i] / cone_src[i];
  }
  Matrix adapt, result;
  Multiply(bradford_inverse, scaled, adapt);
  Multiply(adapt, to_xyz, result);
  skcms_Matrix3x3 out;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out.vals[i][j] = static_cast<float>(result[i][j]);
  }
  return out;
}

std::optional<skcms_Matrix3x3> GetGamut(const ColorSpace& space) {
  using P = ColorSpace::PrimaryID;
  switch (space.primaries()) {
    case P::kBT709:
      return SkColorSpace::MakeSRGB()->toXYZD50();
    case P::kXYZ_D50:
      return skcms_Matrix3x3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    case P::kCustom: {
      const auto& m = space.custom_primary_matrix();
      return skcms_Matrix3x3{{{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}}};
    }
    default: {
      std::optional<Chromaticities> c = GetChromaticities(space.primaries());
      if (!c) return std::nullopt;
      return ToXYZD50(*c);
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
      return skcms_TransferFunction{kRec709Gamma, 1 / 1.099f, 0.099f / 1.099f, 1 / 4.5f, 0.081f,
                                    0, 0};
    case T::kSMPTE240M:
      return skcms_TransferFunction{kRec709Gamma, 1 / 1.1115f, 0.1115f / 1.1115f, 1 / 4.0f,
                                    0.0913f, 0, 0};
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
