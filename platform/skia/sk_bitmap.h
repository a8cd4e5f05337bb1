#ifndef PLATFORM_SKIA_SK_BITMAP_H_
#define PLATFORM_SKIA_SK_BITMAP_H_

#include <cstddef>
#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_image_info.h"
#include "platform/skia/sk_pixel_ref.h"
#include "platform/skia/sk_pixmap.h"

class SkImage;

// Image info plus shared pixels. Copies and subsets share the pixel memory; the memory goes
// away with its last holder.
class LOOM_PLATFORM_EXPORT SkBitmap {
 public:
  using ReleaseProc = SkPixelRef::ReleaseProc;

  SkBitmap() = default;
  SkBitmap(const SkBitmap&) = default;
  SkBitmap(SkBitmap&&) noexcept;
  SkBitmap& operator=(const SkBitmap&) = default;
  SkBitmap& operator=(SkBitmap&&) noexcept;
  ~SkBitmap() = default;

  // Sets the shape without pixels. `row_bytes` 0 means the minimum. Returns false (and resets)
  // when the info or the row bytes are invalid or the byte size does not fit.
  [[nodiscard]] bool setInfo(const SkImageInfo& info, size_t row_bytes = 0);
  // Allocates zeroed pixels; false (and empty) when the info is invalid or memory runs out.
  [[nodiscard]] bool tryAllocPixels(const SkImageInfo& info, size_t row_bytes);
  [[nodiscard]] bool tryAllocPixels(const SkImageInfo& info) { return tryAllocPixels(info, 0); }
  [[nodiscard]] bool tryAllocN32Pixels(int width, int height, bool is_opaque = false);
  // Wraps memory the caller owns; `release` runs exactly once: when the last holder lets go, or
  // at once when the pixels are refused.
  [[nodiscard]] bool installPixels(const SkImageInfo& info, void* pixels, size_t row_bytes,
                                   ReleaseProc release, void* context);
  [[nodiscard]] bool installPixels(const SkImageInfo& info, void* pixels, size_t row_bytes) {
    return installPixels(info, pixels, row_bytes, nullptr, nullptr);
  }
  [[nodiscard]] bool installPixels(const SkPixmap& pixmap) {
    return installPixels(pixmap.info(), pixmap.writable_addr(), pixmap.rowBytes());
  }
  void reset();
  // Keeps the pixels and reinterprets their alpha; false for an unknown alpha type.
  [[nodiscard]] bool setAlphaType(SkAlphaType alpha_type);

  const SkImageInfo& info() const { return info_; }
  int width() const { return info_.width(); }
  int height() const { return info_.height(); }
  SkISize dimensions() const { return info_.dimensions(); }
  SkIRect bounds() const { return info_.bounds(); }
  SkColorType colorType() const { return info_.colorType(); }
  SkAlphaType alphaType() const { return info_.alphaType(); }
  SkColorSpace* colorSpace() const { return info_.colorSpace(); }
  sk_sp<SkColorSpace> refColorSpace() const { return info_.refColorSpace(); }
  int bytesPerPixel() const { return info_.bytesPerPixel(); }
  size_t rowBytes() const { return row_bytes_; }
  bool empty() const { return info_.isEmpty(); }
  bool isNull() const { return !pixel_ref_; }
  bool drawsNothing() const { return empty() || isNull(); }
  bool isOpaque() const { return info_.isOpaque(); }
  size_t computeByteSize() const { return info_.computeByteSize(row_bytes_); }

  void* getPixels() const;
  void* getAddr(int x, int y) const;
  uint32_t* getAddr32(int x, int y) const { return static_cast<uint32_t*>(getAddr(x, y)); }
  SkPixelRef* pixelRef() const { return pixel_ref_.get(); }
  SkIPoint pixelRefOrigin() const { return origin_; }
  // The pixels as a pixmap; false (and an empty pixmap) when there are none.
  bool peekPixels(SkPixmap* pixmap) const;
  const SkPixmap& pixmap() const { return pixmap_; }
  SkColor getColor(int x, int y) const { return pixmap_.getColor(x, y); }

  // Immutability belongs to the pixels and is shared by every bitmap over them.
  bool isImmutable() const { return pixel_ref_ && pixel_ref_->isImmutable(); }
  void setImmutable();

  // A bitmap over `subset` ∩ bounds of the same pixels; false when that is empty or there are
  // no pixels.
  [[nodiscard]] bool extractSubset(SkBitmap* dst, const SkIRect& subset) const;

  void eraseColor(SkColor color) const;
  [[nodiscard]] bool readPixels(const SkImageInfo& dst_info, void* dst_pixels, size_t dst_row_bytes,
                                int src_x, int src_y) const {
    return pixmap_.readPixels(dst_info, dst_pixels, dst_row_bytes, src_x, src_y);
  }

  // An image of these pixels: shared when they are immutable, otherwise a copy.
  sk_sp<SkImage> asImage() const;

 private:
  void UpdatePixmap();

  SkImageInfo info_;
  size_t row_bytes_ = 0;
  sk_sp<SkPixelRef> pixel_ref_;
  SkIPoint origin_;
  SkPixmap pixmap_;
};

#endif  // PLATFORM_SKIA_SK_BITMAP_H_
