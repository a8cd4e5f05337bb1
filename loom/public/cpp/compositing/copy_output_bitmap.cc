/*
 * Moves the pixels of a copy result through shared memory as 8-bit premultiplied RGBA.
 * MakeCopyOutputBitmap packs them into a new region on the writing side; MakeBitmapResult checks
 * what the reading side received and copies it into a bitmap of its own. ComputeByteSize tells the
 * latter how much the mapping must hold.
 */
#include "loom/public/cpp/compositing/copy_output_bitmap.h"

#include <utility>

#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_pixmap.h"

namespace loom {
namespace {

// The drawing layer's numbers for the colour and alpha types written here.
constexpr int32_t kRGBA8888ColorType = 4;
constexpr int32_t kPremulAlphaType = 2;

}  // namespace

CopyOutputBitmap::CopyOutputBitmap() = default;
CopyOutputBitmap::CopyOutputBitmap(CopyOutputBitmap&&) = default;
CopyOutputBitmap& CopyOutputBitmap::operator=(CopyOutputBitmap&&) = default;
CopyOutputBitmap::~CopyOutputBitmap() = default;

int BytesPerPixel(int32_t color_type) {
  switch (color_type) {
    case 1:  // alpha 8
      return 1;
    case 2:   // RGB 565
    case 15:  // R8G8
      return 2;
    case 4:  // RGBA 8888
    case 5:  // RGB 888x
    case 6:  // BGRA 8888
      return 4;
    case 13:  // RGBA F16
      return 8;
    default:
      return 0;
  }
}

std::optional<uint64_t> ComputeByteSize(const skia::wire::ImageInfo& info, uint64_t row_bytes) {
  // Without this, height - 1 would wrap to the largest 64-bit value.
  if (info.height == 0) return 0;
  uint64_t rows;
  uint64_t total;
  // Padding after the last row is not counted: 3 rows of 10 RGBA pixels, 48 bytes apart, need 48 *
  // 2 + 10 * 4 = 136 bytes, not 144. A colour type that BytesPerPixel does not know adds 0 for the
  // last row.
  if (__builtin_mul_overflow(row_bytes, uint64_t{info.height} - 1, &rows) ||
      __builtin_add_overflow(rows, uint64_t{info.width} * BytesPerPixel(info.color_type),
                             &total)) {
    return std::nullopt;
  }
  return total;
}

std::optional<CopyOutputBitmap> MakeCopyOutputBitmap(const CopyOutputResult& result) {
  const gfx::Rect& rect = result.rect();
  if (rect.IsEmpty()) return std::nullopt;
  CopyOutputBitmap bitmap;
  bitmap.image_info.color_type = kRGBA8888ColorType;
  bitmap.image_info.alpha_type = kPremulAlphaType;
  bitmap.image_info.width = static_cast<uint32_t>(rect.width());
  bitmap.image_info.height = static_cast<uint32_t>(rect.height());
  bitmap.row_bytes = uint64_t{bitmap.image_info.width} * 4;
  base::WritableSharedMemoryRegion region =
      base::WritableSharedMemoryRegion::Create(bitmap.row_bytes * bitmap.image_info.height);
  base::WritableSharedMemoryMapping mapping = region.Map();
  // Having no memory is not a failure: the bitmap is returned with its size but without a region,
  // while an empty rect or pixels that could not be read give no bitmap at all.
  if (!mapping.IsValid()) return bitmap;
  if (!result.ReadRGBAPlane(static_cast<uint8_t*>(mapping.memory()),
                            static_cast<int>(bitmap.row_bytes))) {
    return std::nullopt;
  }
  bitmap.region = std::move(region);
  return bitmap;
}

std::unique_ptr<CopyOutputResult> MakeBitmapResult(const gfx::Rect& rect,
                                                   CopyOutputBitmap bitmap) {
  const skia::wire::ImageInfo& info = bitmap.image_info;
  // The size must match the rect, which also keeps the casts to int below in range.
  if (info.color_type != kRGBA8888ColorType || !bitmap.mapping.IsValid() ||
      info.width != static_cast<uint32_t>(rect.width()) ||
      info.height != static_cast<uint32_t>(rect.height())) {
    return nullptr;
  }
  const std::optional<uint64_t> needed = ComputeByteSize(info, bitmap.row_bytes);
  if (!needed || bitmap.mapping.size() < *needed) return nullptr;
  const int width = static_cast<int>(info.width);
  const int height = static_cast<int>(info.height);
  // Only a view of the shared memory; the copy made below is what the result keeps, as the mapping
  // ends with the bitmap parameter.
  const SkPixmap received(
      SkImageInfo::Make(width, height, kRGBA_8888_SkColorType, kPremul_SkAlphaType),
      bitmap.mapping.memory(), bitmap.row_bytes);
  SkBitmap pixels;
  if (!pixels.tryAllocN32Pixels(width, height) || !received.readPixels(pixels.pixmap()))
    return nullptr;
  return std::make_unique<CopyOutputSkBitmapResult>(rect, std::move(pixels),
                                                    gfx::ColorSpace::CreateSRGB());
}

}  // namespace loom
