#ifndef PLATFORM_SKIA_SK_PIXMAP_H_
#define PLATFORM_SKIA_SK_PIXMAP_H_

#include <cstddef>
#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_image_info.h"
#include "platform/skia/sk_sampling_options.h"

// A view of pixels someone else owns: image info, address and row bytes.
class LOOM_PLATFORM_EXPORT SkPixmap {
 public:
  SkPixmap() = default;
  SkPixmap(const SkImageInfo& info, const void* addr, size_t row_bytes)
      : info_(info), addr_(addr), row_bytes_(row_bytes) {}

  void reset() { *this = SkPixmap(); }
  void reset(const SkImageInfo& info, const void* addr, size_t row_bytes) {
    *this = SkPixmap(info, addr, row_bytes);
  }

  const SkImageInfo& info() const { return info_; }
  const void* addr() const { return addr_; }
  void* writable_addr() const { return const_cast<void*>(addr_); }
  size_t rowBytes() const { return row_bytes_; }
  int width() const { return info_.width(); }
  int height() const { return info_.height(); }
  SkISize dimensions() const { return info_.dimensions(); }
  SkIRect bounds() const { return info_.bounds(); }
  SkColorType colorType() const { return info_.colorType(); }
  SkAlphaType alphaType() const { return info_.alphaType(); }
  SkColorSpace* colorSpace() const { return info_.colorSpace(); }
  size_t computeByteSize() const { return info_.computeByteSize(row_bytes_); }

  const void* addr(int x, int y) const {
    return static_cast<const uint8_t*>(addr_) + info_.computeOffset(x, y, row_bytes_);
  }
  const uint32_t* addr32(int x, int y) const { return static_cast<const uint32_t*>(addr(x, y)); }
  uint32_t* writable_addr32(int x, int y) const { return const_cast<uint32_t*>(addr32(x, y)); }

  // The unpremultiplied colour of one pixel of a 32-bit or alpha-8 pixmap; 0 outside.
  SkColor getColor(int x, int y) const;

  // Narrows the view to `area` ∩ bounds; false when that is empty or there are no pixels.
  [[nodiscard]] bool extractSubset(SkPixmap* subset, const SkIRect& area) const;

  // Copies the pixels at (src_x, src_y) into `dst`, converting between the 32-bit layouts and
  // alpha types; false when nothing overlaps or a format is not one of them.
  [[nodiscard]] bool readPixels(const SkImageInfo& dst_info, void* dst_pixels, size_t dst_row_bytes,
                                int src_x = 0, int src_y = 0) const;
  [[nodiscard]] bool readPixels(const SkPixmap& dst, int src_x = 0, int src_y = 0) const {
    return readPixels(dst.info(), dst.writable_addr(), dst.rowBytes(), src_x, src_y);
  }

  // Resamples these pixels onto all of `dst` (nearest or linear filtering, pixel centres
  // aligned); both must be 32-bit premultiplied or opaque.
  [[nodiscard]] bool scalePixels(const SkPixmap& dst, const SkSamplingOptions& sampling) const;

  // Fills every pixel with `color`; false for formats other than the 32-bit ones and alpha-8.
  bool erase(SkColor color) const;

 private:
  SkImageInfo info_;
  const void* addr_ = nullptr;
  size_t row_bytes_ = 0;
};

#endif  // PLATFORM_SKIA_SK_PIXMAP_H_
