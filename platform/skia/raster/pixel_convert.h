#ifndef PLATFORM_SKIA_RASTER_PIXEL_CONVERT_H_
#define PLATFORM_SKIA_RASTER_PIXEL_CONVERT_H_

#include <cstddef>
#include <cstdint>

#include "platform/skia/sk_color_type.h"
#include "platform/skia/sk_image_info.h"

namespace skia_raster {

// The formats the raster back end reads and writes: the 8-bit four-channel ones, alpha-8 and
// the two-channel R8G8 (red and green, opaque).
bool IsSupported(SkColorType color_type);
// Pixels at `addr` can be read as `info`: a supported format with a known alpha type, rows of
// `row_bytes` that hold a row, and a size that does not overflow.
bool IsReadable(const SkImageInfo& info, const void* addr, size_t row_bytes);

// Multiplies two bytes as fractions of 255, rounding.
inline uint32_t MulDiv255(uint32_t a, uint32_t b) {
  uint32_t product = a * b + 128;
  return (product + (product >> 8)) >> 8;
}

// Multiplies each channel of a pixel by scale / 255, rounding as MulDiv255.
inline uint32_t ScalePixel(uint32_t p, uint32_t scale) {
  return (MulDiv255(p >> 24, scale) << 24) | (MulDiv255((p >> 16) & 0xFF, scale) << 16) |
         (MulDiv255((p >> 8) & 0xFF, scale) << 8) | MulDiv255(p & 0xFF, scale);
}

// The pixel with red and blue exchanged: platform order to RGBA order, or back.
inline uint32_t SwapRB(uint32_t c) {
  return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
}

// Reads one pixel as a premultiplied colour in platform order (0xAARRGGBB).
uint32_t LoadPM(const void* pixel, SkColorType color_type, SkAlphaType alpha_type);
// Writes a premultiplied platform-order colour as the given format.
void StorePM(uint32_t pm, void* pixel, SkColorType color_type, SkAlphaType alpha_type);

uint32_t Unpremultiply(uint32_t pm);
uint32_t Premultiply(uint32_t color);

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_PIXEL_CONVERT_H_
