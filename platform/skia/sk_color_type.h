#ifndef PLATFORM_SKIA_SK_COLOR_TYPE_H_
#define PLATFORM_SKIA_SK_COLOR_TYPE_H_

#include "platform/base/platform_export.h"

// Pixel layouts. The numbers are fixed: they travel in wire structs and per-format tables.
enum SkColorType : int {
  kUnknown_SkColorType = 0,
  kAlpha_8_SkColorType = 1,
  kRGB_565_SkColorType = 2,
  kARGB_4444_SkColorType = 3,
  kRGBA_8888_SkColorType = 4,
  kRGB_888x_SkColorType = 5,
  kBGRA_8888_SkColorType = 6,
  kRGBA_1010102_SkColorType = 7,
  kBGRA_1010102_SkColorType = 8,
  kRGB_101010x_SkColorType = 9,
  kBGR_101010x_SkColorType = 10,
  kGray_8_SkColorType = 11,
  kRGBA_F16Norm_SkColorType = 12,
  kRGBA_F16_SkColorType = 13,
  kRGBA_F32_SkColorType = 14,
  kR8G8_unorm_SkColorType = 15,
  kA16_float_SkColorType = 16,
  kR16G16_float_SkColorType = 17,
  kA16_unorm_SkColorType = 18,
  kR16G16_unorm_SkColorType = 19,
  kR16G16B16A16_unorm_SkColorType = 20,
  kLastEnum_SkColorType = kR16G16B16A16_unorm_SkColorType,
  // The 32-bit layout native to this platform: B, G, R, A in memory.
  kN32_SkColorType = kBGRA_8888_SkColorType,
};

// Exported: it parameterises exported templates (SkRGBA4f), whose instances a compiler may
// otherwise keep as hidden as their argument's type.
enum LOOM_PLATFORM_EXPORT SkAlphaType : int {
  kUnknown_SkAlphaType = 0,
  kOpaque_SkAlphaType = 1,
  kPremul_SkAlphaType = 2,
  kUnpremul_SkAlphaType = 3,
  kLastEnum_SkAlphaType = kUnpremul_SkAlphaType,
};

// Bytes of one pixel (0 for unknown) and its base-2 logarithm.
LOOM_PLATFORM_EXPORT int SkColorTypeBytesPerPixel(SkColorType color_type);
int SkColorTypeShiftPerPixel(SkColorType color_type);
// Whether every pixel of the type is opaque (no alpha channel).
LOOM_PLATFORM_EXPORT bool SkColorTypeIsAlwaysOpaque(SkColorType color_type);
// Whether `color_type` and `alpha_type` form a valid pair; writes the canonical alpha type
// (opaque for types without alpha) to `canonical` when it is not null.
bool SkColorTypeValidateAlphaType(SkColorType color_type, SkAlphaType alpha_type,
                                  SkAlphaType* canonical = nullptr);

#endif  // PLATFORM_SKIA_SK_COLOR_TYPE_H_
