#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"

#include <cstring>
#include <utility>

#include "platform/base/check_op.h"

namespace loom {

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

bool CopyOutputSkBitmapResult::ReadRGBAPlane(uint8_t* dest, int stride) const {
  const size_t row_bytes = static_cast<size_t>(rect().width()) * 4;
  if (IsEmpty() || stride < 0 || static_cast<size_t>(stride) < row_bytes) return false;
  for (int row = 0; row < rect().height(); ++row)
    std::memcpy(dest + static_cast<size_t>(row) * stride, pixels_.data() + row * row_bytes,
                row_bytes);
  return true;
}

gfx::ColorSpace CopyOutputSkBitmapResult::GetRGBAColorSpace() const { return color_space_; }

}  // namespace loom
