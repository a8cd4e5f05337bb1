#ifndef PLATFORM_FRAME_QUADS_SKIA_TYPES_H_
#define PLATFORM_FRAME_QUADS_SKIA_TYPES_H_

#include <cstdint>

// The raster library's colour and blend-mode names, as quads and shared quad states carry them.
// The raster layer takes these names over when it arrives; values and layout stay the same.

// 32-bit ARGB, 8 bits per channel, alpha in the top byte.
using SkColor = uint32_t;
using SkAlpha = uint8_t;

constexpr SkAlpha SkColorGetA(SkColor color) { return static_cast<SkAlpha>(color >> 24); }

constexpr SkColor SK_ColorTRANSPARENT = 0x00000000;
constexpr SkColor SK_ColorBLACK = 0xFF000000;
constexpr SkColor SK_ColorWHITE = 0xFFFFFFFF;

constexpr SkAlpha SK_AlphaOPAQUE = 0xFF;

enum class SkBlendMode : int32_t {
  kClear = 0,
  kSrc = 1,
  kDst = 2,
  kSrcOver = 3,
  kDstOver = 4,
  kSrcIn = 5,
  kDstIn = 6,
  kSrcOut = 7,
  kDstOut = 8,
  kSrcATop = 9,
  kDstATop = 10,
  kXor = 11,
  kPlus = 12,
  kModulate = 13,
  kScreen = 14,
  kOverlay = 15,
  kDarken = 16,
  kLighten = 17,
  kColorDodge = 18,
  kColorBurn = 19,
  kHardLight = 20,
  kSoftLight = 21,
  kDifference = 22,
  kExclusion = 23,
  kMultiply = 24,
  kHue = 25,
  kSaturation = 26,
  kColor = 27,
  kLuminosity = 28,
  kLastMode = kLuminosity,
};

#endif  // PLATFORM_FRAME_QUADS_SKIA_TYPES_H_
