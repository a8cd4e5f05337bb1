/*
 * Serves reads of a copy result from a bitmap in memory. The constructor stores the bitmap in the
 * base class without checking it; each read method instead goes through Readable first, then
 * checks the caller's strides, and returns false before writing if either test fails. Planar reads
 * go through the shared BT.709 converter, and the RGBA read goes through Skia.
 */
#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/skia/raster/bt709_yuv.h"

namespace loom {

namespace {

// Rounds up without forming width + 1, which would overflow at the largest int: 5 gives 2 + 1 = 3.
int ChromaWidth(int width) { return width / 2 + width % 2; }

}  // namespace

CopyOutputSkBitmapResult::CopyOutputSkBitmapResult(const gfx::Rect& rect, SkBitmap bitmap,
                                                   const gfx::ColorSpace& color_space,
                                                   Format format)
    : CopyOutputResult(format, Destination::kSystemMemory, rect,
                       /*needs_lock_for_bitmap=*/false),
      color_space_(color_space) {
  *cached_bitmap() = std::move(bitmap);
}

CopyOutputSkBitmapResult::~CopyOutputSkBitmapResult() = default;

bool CopyOutputSkBitmapResult::Readable() const {
  const SkBitmap& bitmap = AsSkBitmap();
  // The last two limits keep later int arithmetic in range: the plane readers cast rowBytes to
  // int, and a row takes width * 4 bytes.
  return !IsEmpty() && bitmap.getPixels() && bitmap.width() == rect().width() &&
         bitmap.height() == rect().height() && bitmap.colorType() == kBGRA_8888_SkColorType &&
         bitmap.alphaType() != kUnpremul_SkAlphaType &&
         bitmap.rowBytes() <= size_t(std::numeric_limits<int>::max()) &&
         rect().width() <= std::numeric_limits<int>::max() / 4;
}

bool CopyOutputSkBitmapResult::ReadI420Planes(uint8_t* y_out, int y_out_stride, uint8_t* u_out,
                                              int u_out_stride, uint8_t* v_out,
                                              int v_out_stride) const {
  const int width = rect().width();
  const int chroma_width = ChromaWidth(width);
  // Width 5 needs strides of at least 5, 3 and 3. Negative strides fail here, so planes cannot be
  // flipped.
  if (!Readable() || y_out_stride < width || u_out_stride < chroma_width ||
      v_out_stride < chroma_width)
    return false;
  const SkBitmap& bitmap = AsSkBitmap();
  skia_raster::ConvertToBt709Yuv420(static_cast<const uint8_t*>(bitmap.getPixels()),
                                    int(bitmap.rowBytes()), width, rect().height(), y_out,
                                    y_out_stride, {u_out, u_out_stride, v_out, v_out_stride, 1});
  return true;
}

bool CopyOutputSkBitmapResult::ReadNV12Planes(uint8_t* y_out, int y_out_stride, uint8_t* uv_out,
                                              int uv_out_stride) const {
  const int width = rect().width();
  // An odd width needs more than its luma row: width 5 has three U/V pairs, so 6 bytes.
  if (!Readable() || y_out_stride < width || uv_out_stride < int64_t{ChromaWidth(width)} * 2)
    return false;
  const SkBitmap& bitmap = AsSkBitmap();
  skia_raster::ConvertToBt709Yuv420(
      static_cast<const uint8_t*>(bitmap.getPixels()), int(bitmap.rowBytes()), width,
      rect().height(), y_out, y_out_stride, {uv_out, uv_out_stride, uv_out + 1, uv_out_stride, 2});
  return true;
}

bool CopyOutputSkBitmapResult::ReadRGBAPlane(uint8_t* dest, int stride) const {
  // Widened before abs, since the smallest int has no positive int counterpart.
  if (!Readable() || std::abs(int64_t{stride}) < int64_t{rect().width()} * 4) return false;
  const SkBitmap& bitmap = AsSkBitmap();
  const SkImageInfo row = SkImageInfo::Make(rect().width(), 1, kRGBA_8888_SkColorType,
                                            kPremul_SkAlphaType);
  // Goes row by row because Skia's row size is unsigned and cannot express a negative stride. With
  // stride -20, rows land at offsets 0, -20 and -40. Padding stays untouched, and a failure
  // partway leaves earlier rows written.
  for (int y = 0; y < rect().height(); ++y) {
    if (!bitmap.readPixels(row, dest + int64_t{y} * stride, row.minRowBytes(), 0, y)) return false;
  }
  return true;
}

gfx::ColorSpace CopyOutputSkBitmapResult::GetRGBAColorSpace() const { return color_space_; }

}  // namespace loom
