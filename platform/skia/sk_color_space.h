#ifndef PLATFORM_SKIA_SK_COLOR_SPACE_H_
#define PLATFORM_SKIA_SK_COLOR_SPACE_H_

#include "platform/base/platform_export.h"
#include "platform/skia/sk_ref_cnt.h"

// Parametric transfer function in the seven-parameter form: x < d ? c*x + f : (a*x + b)^g + e.
struct skcms_TransferFunction {
  float g = 1, a = 1, b = 0, c = 0, d = 0, e = 0, f = 0;
  friend bool operator==(const skcms_TransferFunction&, const skcms_TransferFunction&) = default;
};

// Row-major RGB to XYZ (D50) gamut matrix.
struct skcms_Matrix3x3 {
  float vals[3][3] = {};
  friend bool operator==(const skcms_Matrix3x3&, const skcms_Matrix3x3&) = default;
};

// An RGB colour space: a transfer function and a gamut. Immutable and shared.
class LOOM_PLATFORM_EXPORT SkColorSpace : public SkNVRefCnt<SkColorSpace> {
 public:
  static sk_sp<SkColorSpace> MakeSRGB();
  // A space of the given transfer function and gamut; null when a value is not finite or the
  // gamut cannot be inverted.
  static sk_sp<SkColorSpace> MakeRGB(const skcms_TransferFunction& transfer_fn,
                                     const skcms_Matrix3x3& to_xyz_d50);

  const skcms_TransferFunction& transferFn() const { return transfer_fn_; }
  const skcms_Matrix3x3& toXYZD50() const { return to_xyz_d50_; }
  bool isSRGB() const;

  // Whether both describe the same space; two nulls are equal, null and non-null are not.
  static bool Equals(const SkColorSpace* a, const SkColorSpace* b);

 private:
  SkColorSpace(const skcms_TransferFunction& transfer_fn, const skcms_Matrix3x3& to_xyz_d50)
      : transfer_fn_(transfer_fn), to_xyz_d50_(to_xyz_d50) {}

  const skcms_TransferFunction transfer_fn_;
  const skcms_Matrix3x3 to_xyz_d50_;
};

#endif  // PLATFORM_SKIA_SK_COLOR_SPACE_H_
