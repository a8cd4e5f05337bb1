/*
 * Converts single pixels between their stored formats and premultiplied 0xAARRGGBB. LoadPM and
 * StorePM don't check the format: a colour type they don't test for is handled as four bytes in
 * RGBA order, so IsSupported or IsReadable has to come first.
 */
#include "platform/skia/raster/pixel_convert.h"

#include <cstring>

namespace skia_raster {

bool IsSupported(SkColorType color_type) {
  return color_type == kBGRA_8888_SkColorType || color_type == kRGBA_8888_SkColorType ||
         color_type == kRGB_888x_SkColorType || color_type == kAlpha_8_SkColorType ||
         color_type == kR8G8_unorm_SkColorType;
}

bool IsReadable(const SkImageInfo& info, const void* addr, size_t row_bytes) {
  return addr && !info.isEmpty() && IsSupported(info.colorType()) &&
         info.alphaType() != kUnknown_SkAlphaType && info.validRowBytes(row_bytes) &&
         !SkImageInfo::ByteSizeOverflowed(info.computeByteSize(row_bytes));
}

// Alpha itself is kept: 0x80FF0000 becomes 0x80800000.
uint32_t Premultiply(uint32_t color) {
  uint32_t a = color >> 24;
  return (a << 24) | (MulDiv255((color >> 16) & 0xFF, a) << 16) |
         (MulDiv255((color >> 8) & 0xFF, a) << 8) | MulDiv255(color & 0xFF, a);
}

uint32_t Unpremultiply(uint32_t pm) {
  uint32_t a = pm >> 24;
  // No colour can be recovered from zero alpha, and the division below would be by zero.
  if (a == 0) return 0;
  if (a == 255) return pm;
  auto channel = [a](uint32_t v) {
    // Adding a / 2 rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
    uint32_t r = (v * 255 + a / 2) / a;
    // A channel above its alpha would pass 255 and spill into its neighbour: 200 at alpha 100
    // gives 510.
    return r > 255 ? 255u : r;
  };
  return (a << 24) | (channel((pm >> 16) & 0xFF) << 16) | (channel((pm >> 8) & 0xFF) << 8) |
         channel(pm & 0xFF);
}

uint32_t LoadPM(const void* pixel, SkColorType color_type, SkAlphaType alpha_type) {
  if (color_type == kAlpha_8_SkColorType) return uint32_t{*static_cast<const uint8_t*>(pixel)} << 24;
  if (color_type == kR8G8_unorm_SkColorType) {
    const uint8_t* rg = static_cast<const uint8_t*>(pixel);
    return 0xFF000000u | uint32_t{rg[0]} << 16 | uint32_t{rg[1]} << 8;
  }
  uint32_t c;
  // Copied bytewise, since the address need not be aligned for a 32-bit read.
  std::memcpy(&c, pixel, 4);
  if (color_type != kBGRA_8888_SkColorType) c = SwapRB(c);
  // The fourth byte of these formats is not taken as alpha; it is overwritten with 255 and nothing
  // is multiplied.
  if (color_type == kRGB_888x_SkColorType || alpha_type == kOpaque_SkAlphaType) return c | 0xFF000000u;
  return alpha_type == kUnpremul_SkAlphaType ? Premultiply(c) : c;
}

void StorePM(uint32_t pm, void* pixel, SkColorType color_type, SkAlphaType alpha_type) {
  if (color_type == kAlpha_8_SkColorType) {
    *static_cast<uint8_t*>(pixel) = static_cast<uint8_t>(pm >> 24);
    return;
  }
  if (color_type == kR8G8_unorm_SkColorType) {
    // Two channels and no alpha: the colour is stored unpremultiplied.
    const uint32_t c = Unpremultiply(pm);
    uint8_t* rg = static_cast<uint8_t*>(pixel);
    rg[0] = static_cast<uint8_t>(c >> 16);
    rg[1] = static_cast<uint8_t>(c >> 8);
    return;
  }
  uint32_t c = alpha_type == kUnpremul_SkAlphaType ? Unpremultiply(pm) : pm;
  // Set only now, because Unpremultiply above needs the real alpha.
  if (color_type == kRGB_888x_SkColorType) c |= 0xFF000000u;
  if (color_type != kBGRA_8888_SkColorType) c = SwapRB(c);
  std::memcpy(pixel, &c, 4);
}

}  // namespace skia_raster
