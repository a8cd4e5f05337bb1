#ifndef PLATFORM_SKIA_WIRE_BITMAP_N32_TRAITS_H_
#define PLATFORM_SKIA_WIRE_BITMAP_N32_TRAITS_H_

#include <cstdint>
#include <vector>

#include "platform/skia/sk_bitmap.h"
#include "platform/skia/wire/bitmap_n32.weft-shared.h"
#include "platform/skia/wire/image_info_traits.h"

namespace weft {

// Only bitmaps of the N32 colour type travel. Reading refuses any other colour type, row bytes
// below the width's minimum and pixel data whose size is not the bitmap's byte size.
template <>
struct StructTraits<skia::wire::BitmapN32DataView, SkBitmap> {
  static const SkImageInfo& image_info(const SkBitmap& b) { return b.info(); }
  static uint64_t row_bytes(const SkBitmap& b) { return b.rowBytes(); }
  static std::vector<uint8_t> pixel_data(const SkBitmap& b);
  static bool Read(skia::wire::BitmapN32DataView data, SkBitmap* output);
};

}  // namespace weft

#endif  // PLATFORM_SKIA_WIRE_BITMAP_N32_TRAITS_H_
