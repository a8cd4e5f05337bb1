/*
 * Builds descriptions of pixel buffers and does the byte arithmetic for them. The make methods
 * copy the whole object and replace one property, so the source is unchanged and the copy can
 * share its color space. The size checks build on minRowBytes64, which turns width and color type
 * into the bytes of a row.
 */
#include "platform/skia/sk_image_info.h"

#include <limits>
#include <utility>

SkImageInfo SkImageInfo::Make(int width, int height, SkColorType color_type, SkAlphaType alpha_type,
                              sk_sp<SkColorSpace> color_space) {
  SkImageInfo info;
  info.dimensions_ = {width, height};
  info.color_type_ = color_type;
  info.alpha_type_ = alpha_type;
  info.color_space_ = std::move(color_space);
  return info;
}

SkImageInfo SkImageInfo::makeWH(int width, int height) const {
  SkImageInfo info = *this;
  info.dimensions_ = {width, height};
  return info;
}

SkImageInfo SkImageInfo::makeColorType(SkColorType color_type) const {
  SkImageInfo info = *this;
  info.color_type_ = color_type;
  return info;
}

SkImageInfo SkImageInfo::makeAlphaType(SkAlphaType alpha_type) const {
  SkImageInfo info = *this;
  info.alpha_type_ = alpha_type;
  return info;
}

SkImageInfo SkImageInfo::makeColorSpace(sk_sp<SkColorSpace> color_space) const {
  SkImageInfo info = *this;
  info.color_space_ = std::move(color_space);
  return info;
}

uint64_t SkImageInfo::minRowBytes64() const {
  if (width() <= 0) return 0;
  return uint64_t(width()) * uint64_t(bytesPerPixel());
}

size_t SkImageInfo::minRowBytes() const {
  uint64_t row_bytes = minRowBytes64();
  return row_bytes > uint64_t(std::numeric_limits<int32_t>::max()) ? 0 : size_t(row_bytes);
}

bool SkImageInfo::validRowBytes(size_t row_bytes) const {
  if (row_bytes < minRowBytes64()) return false;
  // Shifting down and up clears the low bits: with a shift of 2, 18 becomes 16 and is refused,
  // while 20 stays 20.
  int shift = shiftPerPixel();
  return (row_bytes >> shift << shift) == row_bytes;
}

size_t SkImageInfo::computeOffset(int x, int y, size_t row_bytes) const {
  return size_t(y) * row_bytes + (size_t(x) << shiftPerPixel());
}

size_t SkImageInfo::computeByteSize(size_t row_bytes) const {
  // Must come first: a height of 0 would make unsigned(height() - 1) 4294967295 rows.
  if (isEmpty()) return 0;
  // In 128 bits the product cannot wrap before the range check. Three rows of 16 bytes with a
  // stride of 20 need 20 * 2 + 16 = 56.
  unsigned __int128 size =
      static_cast<unsigned __int128>(row_bytes) * unsigned(height() - 1) + minRowBytes64();
  if (size >= SIZE_MAX) return SIZE_MAX;
  return size_t(size);
}

bool operator==(const SkImageInfo& a, const SkImageInfo& b) {
  return a.dimensions_ == b.dimensions_ && a.color_type_ == b.color_type_ &&
         a.alpha_type_ == b.alpha_type_ &&
         SkColorSpace::Equals(a.color_space_.get(), b.color_space_.get());
}
