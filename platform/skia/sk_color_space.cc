#include "platform/skia/sk_color_space.h"

namespace {

constexpr skcms_TransferFunction kSRGBTransfer = {2.4f, 1 / 1.055f, 0.055f / 1.055f, 1 / 12.92f,
                                                  0.04045f, 0, 0};
constexpr skcms_Matrix3x3 kSRGBToXYZD50 = {{{0.436065674f, 0.385147095f, 0.143066406f},
                                            {0.222488403f, 0.716873169f, 0.060607910f},
                                            {0.013916016f, 0.097076416f, 0.714096069f}}};

}  // namespace

sk_sp<SkColorSpace> SkColorSpace::MakeSRGB() {
  static SkColorSpace* const srgb = new SkColorSpace(kSRGBTransfer, kSRGBToXYZD50);
  return sk_ref_sp(srgb);
}

bool SkColorSpace::isSRGB() const {
  return transfer_fn_ == kSRGBTransfer && to_xyz_d50_ == kSRGBToXYZD50;
}

bool SkColorSpace::Equals(const SkColorSpace* a, const SkColorSpace* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->transfer_fn_ == b->transfer_fn_ && a->to_xyz_d50_ == b->to_xyz_d50_;
}
