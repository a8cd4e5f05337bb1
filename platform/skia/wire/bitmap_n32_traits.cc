/*
 * Copies N32 bitmaps into and out of their wire form, checking the received layout before
 * allocating pixels.
 */
#include "platform/skia/wire/bitmap_n32_traits.h"

#include <cstring>
#include <utility>

namespace weft {

std::vector<uint8_t> StructTraits<skia::wire::BitmapN32DataView, SkBitmap>::pixel_data(
    const SkBitmap& b) {
  if (b.drawsNothing()) return {};
  const auto* pixels = static_cast<const uint8_t*>(b.getPixels());
  return std::vector<uint8_t>(pixels, pixels + b.computeByteSize());
}

bool StructTraits<skia::wire::BitmapN32DataView, SkBitmap>::Read(
    skia::wire::BitmapN32DataView data, SkBitmap* output) {
  SkImageInfo info;
  if (!data.ReadImageInfo(&info) || info.colorType() != kN32_SkColorType) return false;
  // Compared in 64 bits, so a very wide row's minimum is not lost to overflow.
  if (data.row_bytes() < info.minRowBytes64()) return false;
  SkBitmap bitmap;
  if (!bitmap.setInfo(info, static_cast<size_t>(data.row_bytes()))) return false;
  std::vector<uint8_t> pixels;
  // This match is what keeps the copy below within both buffers.
  if (!data.ReadPixelData(&pixels) || pixels.size() != bitmap.computeByteSize()) return false;
  // Without pixel bytes the bitmap keeps its info and has nothing allocated.
  if (!pixels.empty()) {
    if (!bitmap.tryAllocPixels(info, bitmap.rowBytes())) return false;
    std::memcpy(bitmap.getPixels(), pixels.data(), pixels.size());
  }
  *output = std::move(bitmap);
  return true;
}

}  // namespace weft
