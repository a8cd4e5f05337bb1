/*
 * Converts between packed 8-bit colours and floats, and premultiplies packed colours in integer
 * arithmetic alone.
 */
#include "platform/skia/sk_color.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t ComponentToByte(float value) {
  // NaN becomes 0.
  float clamped = value > 0 ? std::min(value, 1.0f) : 0.0f;
  return static_cast<uint32_t>(std::lround(clamped * 255.0f));
}

uint32_t MulDiv255Round(uint32_t a, uint32_t b) {
  // Rounds a * b / 255 to nearest without dividing, for operands up to 255: 128 * 255 gives 32768
  // here, then (32768 + 128) >> 8 = 128.
  uint32_t product = a * b + 128;
  return (product + (product >> 8)) >> 8;
}

}  // namespace

SkPMColor SkPreMultiplyColor(SkColor color) {
  uint32_t a = SkColorGetA(color);
  uint32_t r = MulDiv255Round(SkColorGetR(color), a);
  uint32_t g = MulDiv255Round(SkColorGetG(color), a);
  uint32_t b = MulDiv255Round(SkColorGetB(color), a);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

template <SkAlphaType kAT>
bool SkRGBA4f<kAT>::fitsInBytes() const {
  for (float channel : {fR, fG, fB, fA}) {
    // Written as a negated test so that NaN, which fails both comparisons, is rejected.
    if (!(channel >= 0 && channel <= 1)) return false;
  }
  return true;
}

template <SkAlphaType kAT>
SkRGBA4f<kAT> SkRGBA4f<kAT>::FromColor(SkColor color) {
  constexpr float kScale = 1 / 255.0f;
  return {SkColorGetR(color) * kScale, SkColorGetG(color) * kScale, SkColorGetB(color) * kScale,
          SkColorGetA(color) * kScale};
}

template <SkAlphaType kAT>
SkColor SkRGBA4f<kAT>::toSkColor() const {
  return SkColorSetARGB(ComponentToByte(fA), ComponentToByte(fR), ComponentToByte(fG),
                        ComponentToByte(fB));
}

// The out-of-line members are defined here, not in the header, so other files link against these
// two instantiations.
template struct SkRGBA4f<kPremul_SkAlphaType>;
template struct SkRGBA4f<kUnpremul_SkAlphaType>;
