/*
 * Answers questions about pixel formats: their size, whether they carry alpha, and which alpha
 * type suits them. The shift is derived from the size table and alpha validation from the opaque
 * list, so a new format must be entered in those first.
 */
#include "platform/skia/sk_color_type.h"

int SkColorTypeBytesPerPixel(SkColorType color_type) {
  switch (color_type) {
    case kUnknown_SkColorType:
      return 0;
    case kAlpha_8_SkColorType:
    case kGray_8_SkColorType:
      return 1;
    case kRGB_565_SkColorType:
    case kARGB_4444_SkColorType:
    case kR8G8_unorm_SkColorType:
    case kA16_float_SkColorType:
    case kA16_unorm_SkColorType:
      return 2;
    case kRGBA_8888_SkColorType:
    case kRGB_888x_SkColorType:
    case kBGRA_8888_SkColorType:
    case kRGBA_1010102_SkColorType:
    case kBGRA_1010102_SkColorType:
    case kRGB_101010x_SkColorType:
    case kBGR_101010x_SkColorType:
    case kR16G16_float_SkColorType:
    case kR16G16_unorm_SkColorType:
      return 4;
    case kRGBA_F16Norm_SkColorType:
    case kRGBA_F16_SkColorType:
    case kR16G16B16A16_unorm_SkColorType:
      return 8;
    case kRGBA_F32_SkColorType:
      return 16;
  }
  // Reached only by values outside the listed enumerators, which get the same 0 as the unknown
  // type.
  return 0;
}

// Base-2 logarithm of the pixel size: at 8 bytes each, pixel x starts at byte x << 3. Unknown
// types give 0 too, just like 1-byte formats.
int SkColorTypeShiftPerPixel(SkColorType color_type) {
  switch (SkColorTypeBytesPerPixel(color_type)) {
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    case 16:
      return 4;
    default:
      return 0;
  }
}

bool SkColorTypeIsAlwaysOpaque(SkColorType color_type) {
  switch (color_type) {
    case kRGB_565_SkColorType:
    case kRGB_888x_SkColorType:
    case kRGB_101010x_SkColorType:
    case kBGR_101010x_SkColorType:
    case kGray_8_SkColorType:
    case kR8G8_unorm_SkColorType:
    case kR16G16_float_SkColorType:
    case kR16G16_unorm_SkColorType:
      return true;
    default:
      return false;
  }
}

bool SkColorTypeValidateAlphaType(SkColorType color_type, SkAlphaType alpha_type,
                                  SkAlphaType* canonical) {
  if (color_type < kUnknown_SkColorType || color_type > kLastEnum_SkColorType) return false;
  if (alpha_type < kUnknown_SkAlphaType || alpha_type > kLastEnum_SkAlphaType) return false;
  SkAlphaType result = alpha_type;
  // Tested first, so an unknown colour type is accepted with any in-range alpha type, while a
  // known one needs a known alpha type.
  if (color_type == kUnknown_SkColorType) {
    result = kUnknown_SkAlphaType;
  } else if (alpha_type == kUnknown_SkAlphaType) {
    return false;
  } else if (SkColorTypeIsAlwaysOpaque(color_type)) {
    result = kOpaque_SkAlphaType;
  } else if ((color_type == kAlpha_8_SkColorType || color_type == kA16_float_SkColorType ||
              color_type == kA16_unorm_SkColorType) &&
             alpha_type == kUnpremul_SkAlphaType) {
    // Alpha-only pixels hold no colour to scale, so unpremultiplied is folded into premultiplied.
    result = kPremul_SkAlphaType;
  }
  // Written only on success; a null pointer asks for validity alone.
  if (canonical) *canonical = result;
  return true;
}
