#ifndef PLATFORM_SKIA_SK_COLOR_H_
#define PLATFORM_SKIA_SK_COLOR_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_color_type.h"

// 32-bit unpremultiplied ARGB, 8 bits per channel, alpha in the top byte.
using SkColor = uint32_t;
using SkAlpha = uint8_t;
// A premultiplied colour in the platform's 32-bit pixel order (BGRA in memory).
using SkPMColor = uint32_t;

constexpr SkAlpha SK_AlphaTRANSPARENT = 0x00;
constexpr SkAlpha SK_AlphaOPAQUE = 0xFF;

constexpr SkColor SkColorSetARGB(unsigned a, unsigned r, unsigned g, unsigned b) {
  return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
constexpr SkColor SkColorSetRGB(unsigned r, unsigned g, unsigned b) {
  return SkColorSetARGB(0xFF, r, g, b);
}
constexpr SkAlpha SkColorGetA(SkColor color) { return static_cast<SkAlpha>(color >> 24); }
constexpr unsigned SkColorGetR(SkColor color) { return (color >> 16) & 0xFF; }
constexpr unsigned SkColorGetG(SkColor color) { return (color >> 8) & 0xFF; }
constexpr unsigned SkColorGetB(SkColor color) { return color & 0xFF; }
constexpr SkColor SkColorSetA(SkColor color, unsigned a) {
  return (color & 0x00FFFFFF) | ((a & 0xFF) << 24);
}

constexpr SkColor SK_ColorTRANSPARENT = 0x00000000;
constexpr SkColor SK_ColorBLACK = 0xFF000000;
constexpr SkColor SK_ColorWHITE = 0xFFFFFFFF;
constexpr SkColor SK_ColorRED = 0xFFFF0000;
constexpr SkColor SK_ColorGREEN = 0xFF00FF00;
constexpr SkColor SK_ColorBLUE = 0xFF0000FF;

// Premultiplies `color` into the platform pixel order, rounding each channel.
LOOM_PLATFORM_EXPORT SkPMColor SkPreMultiplyColor(SkColor color);

// A colour of four floats; premultiplied or not as the template argument says.
template <SkAlphaType kAT>
struct LOOM_PLATFORM_EXPORT SkRGBA4f {
  float fR = 0;
  float fG = 0;
  float fB = 0;
  float fA = 0;

  friend bool operator==(const SkRGBA4f&, const SkRGBA4f&) = default;

  SkRGBA4f operator*(float scale) const { return {fR * scale, fG * scale, fB * scale, fA * scale}; }
  const float* vec() const { return &fR; }
  float* vec() { return &fR; }
  bool isOpaque() const { return fA == 1.0f; }
  // Whether every channel lies in [0, 1].
  bool fitsInBytes() const;

  SkRGBA4f<kPremul_SkAlphaType> premul() const
    requires(kAT == kUnpremul_SkAlphaType)
  {
    return {fR * fA, fG * fA, fB * fA, fA};
  }
  SkRGBA4f<kUnpremul_SkAlphaType> unpremul() const
    requires(kAT == kPremul_SkAlphaType)
  {
    if (fA == 0) return {0, 0, 0, 0};
    float inverse = 1 / fA;
    return {fR * inverse, fG * inverse, fB * inverse, fA};
  }

  // Exact conversion of each 8-bit channel to [0, 1].
  static SkRGBA4f FromColor(SkColor color);
  // Each channel clamped to [0, 1] and rounded to 8 bits.
  SkColor toSkColor() const;
};

using SkColor4f = SkRGBA4f<kUnpremul_SkAlphaType>;
using SkPMColor4f = SkRGBA4f<kPremul_SkAlphaType>;

namespace SkColors {
constexpr SkColor4f kTransparent = {0, 0, 0, 0};
constexpr SkColor4f kBlack = {0, 0, 0, 1};
constexpr SkColor4f kWhite = {1, 1, 1, 1};
}  // namespace SkColors

#endif  // PLATFORM_SKIA_SK_COLOR_H_
