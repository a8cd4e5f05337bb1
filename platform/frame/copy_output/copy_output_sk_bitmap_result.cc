#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"

#include <libyuv.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/base/check_op.h"

namespace loom {

namespace {

// The bytes of one row of pixels, or -1 when libyuv could not address such a row.
int RowBytes(const gfx::Rect& rect) {
  return rect.width() > std::numeric_limits<int>::max() / 4 ? -1 : rect.width() * 4;
}

int ChromaWidth(int width) { return width / 2 + width % 2; }

}  // namespace

CopyOutputSkBitmapResult::CopyOutputSkBitmapResult(const gfx::Rect& rect,
                                                   std::vector<uint8_t> pixels,
                                                   const gfx::ColorSpace& color_space)
    : CopyOutputResult(Format::RGBA, Destination::kSystemMemory, rect,
                       /*needs_lock_for_bitmap=*/false),
      pixels_(std::move(pixels)),
      color_space_(color_space) {
  CHECK_EQ(pixels_.size(), static_cast<size_t>(rect.width()) * rect.height() * 4);
}

CopyOutputSkBitmapResult::~CopyOutputSkBitmapResult() = default;

bool CopyOutputSkBitmapResult::ReadI420Planes(uint8_t* y_out, int y_out_stride, uint8_t* u_out,
                                              int u_out_stride, uint8_t* v_out,
                                              int v_out_stride) const {
  const int width = rect().width();
  const int chroma_width = ChromaWidth(width);
  if (IsEmpty() || RowBytes(rect()) < 0 || y_out_stride < width || u_out_stride < chroma_width ||
      v_out_stride < chroma_width)
    return false;
  // libyuv names channels by their order in a little-endian word: its ABGR is R, G, B, A in
  // memory.
  return libyuv::ABGRToI420(pixels_.data(), RowBytes(rect()), y_out, y_out_stride, u_out,
                            u_out_stride, v_out, v_out_stride, width, rect().height()) == 0;
}

bool CopyOutputSkBitmapResult::ReadNV12Planes(uint8_t* y_out, int y_out_stride, uint8_t* uv_out,
                                              int uv_out_stride) const {
  const int width = rect().width();
  if (IsEmpty() || RowBytes(rect()) < 0 || y_out_stride < width ||
      uv_out_stride < int64_t{ChromaWidth(width)} * 2)
    return false;
  return libyuv::ABGRToNV12(pixels_.data(), RowBytes(rect()), y_out, y_out_stride, uv_out,
                            uv_out_stride, width, rect().height()) == 0;
}

bool CopyOutputSkBitmapResult::ReadRGBAPlane(uint8_t* dest, int stride) const {
  const int row_bytes = RowBytes(rect());
  if (IsEmpty() || row_bytes < 0 || std::abs(int64_t{stride}) < row_bytes) return false;
  libyuv::CopyPlane(pixels_.data(), row_bytes, dest, stride, row_bytes, rect().height());
  return true;
}

gfx::ColorSpace CopyOutputSkBitmapResult::GetRGBAColorSpace() const { return color_space_; }

}  // namespace loom
