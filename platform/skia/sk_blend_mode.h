#ifndef PLATFORM_SKIA_SK_BLEND_MODE_H_
#define PLATFORM_SKIA_SK_BLEND_MODE_H_

#include <cstdint>

#include "platform/base/platform_export.h"

// How a source colour combines with the destination. The numbers travel on the wire.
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
  kLastCoeffMode = kScreen,
  kLastSeparableMode = kMultiply,
  kLastMode = kLuminosity,
};

constexpr int kSkBlendModeCount = static_cast<int>(SkBlendMode::kLastMode) + 1;

// Factors of result = src * srcCoeff + dst * dstCoeff.
enum class SkBlendModeCoeff {
  kZero,
  kOne,
  kSC,   // source colour
  kISC,  // 1 - source colour
  kDC,   // destination colour
  kIDC,  // 1 - destination colour
  kSA,   // source alpha
  kISA,  // 1 - source alpha
  kDA,   // destination alpha
  kIDA,  // 1 - destination alpha
  kCoeffCount,
};

// For the modes that are a weighted sum of source and destination (up to kScreen), writes both
// factors (either pointer may be null) and returns true; returns false for the others.
[[nodiscard]] LOOM_PLATFORM_EXPORT bool SkBlendMode_AsCoeff(SkBlendMode mode, SkBlendModeCoeff* src,
                                                            SkBlendModeCoeff* dst);

#endif  // PLATFORM_SKIA_SK_BLEND_MODE_H_
