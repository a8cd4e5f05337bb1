/*
 * Builds colour spaces from checked parameters and compares them by value. Requests for sRGB,
 * whether by name or by exactly matching numbers, lead to one shared object.
 */
#include "platform/skia/sk_color_space.h"

#include <cmath>

namespace {

// Fields run g, a, b, c, d, e, f: encoded values below 0.04045 are divided by 12.92, the rest go
// through the 2.4 power curve.
constexpr skcms_TransferFunction kSRGBTransfer = {2.4f, 1 / 1.055f, 0.055f / 1.055f, 1 / 12.92f,
                                                  0.04045f, 0, 0};
constexpr skcms_Matrix3x3 kSRGBToXYZD50 = {{{0.436065674f, 0.385147095f, 0.143066406f},
                                            {0.222488403f, 0.716873169f, 0.060607910f},
                                            {0.013916016f, 0.097076416f, 0.714096069f}}};

bool IsFinite(const skcms_TransferFunction& fn) {
  for (float v : {fn.g, fn.a, fn.b, fn.c, fn.d, fn.e, fn.f}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

bool IsInvertible(const skcms_Matrix3x3& m) {
  const auto& v = m.vals;
  for (const auto& row : v) {
    for (float x : row) {
      if (!std::isfinite(x)) return false;
    }
  }
  double det = double(v[0][0]) * (double(v[1][1]) * v[2][2] - double(v[1][2]) * v[2][1]) -
               double(v[0][1]) * (double(v[1][0]) * v[2][2] - double(v[1][2]) * v[2][0]) +
               double(v[0][2]) * (double(v[1][0]) * v[2][1] - double(v[1][1]) * v[2][0]);
  // A determinant of zero, or one so small that it is subnormal, counts as not invertible.
  return std::isnormal(det);
}

}  // namespace

sk_sp<SkColorSpace> SkColorSpace::MakeRGB(const skcms_TransferFunction& transfer_fn,
                                          const skcms_Matrix3x3& to_xyz_d50) {
  if (!IsFinite(transfer_fn) || !(transfer_fn.g > 0) || !IsInvertible(to_xyz_d50)) return nullptr;
  if (transfer_fn == kSRGBTransfer && to_xyz_d50 == kSRGBToXYZD50) return MakeSRGB();
  return sk_sp<SkColorSpace>(new SkColorSpace(transfer_fn, to_xyz_d50));
}

sk_sp<SkColorSpace> SkColorSpace::MakeSRGB() {
  // Initialised once, on first use, and never deleted; each call hands out a further reference to
  // it.
  static SkColorSpace* const srgb = new SkColorSpace(kSRGBTransfer, kSRGBToXYZD50);
  return sk_ref_sp(srgb);
}

bool SkColorSpace::isSRGB() const {
  return transfer_fn_ == kSRGBTransfer && to_xyz_d50_ == kSRGBToXYZD50;
}

bool SkColorSpace::Equals(const SkColorSpace* a, const SkColorSpace* b) {
  // Also covers two nulls, so past the next line both pointers can be dereferenced.
  if (a == b) return true;
  if (!a || !b) return false;
  return a->transfer_fn_ == b->transfer_fn_ && a->to_xyz_d50_ == b->to_xyz_d50_;
}
