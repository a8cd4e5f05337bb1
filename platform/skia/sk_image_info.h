#ifndef PLATFORM_SKIA_SK_IMAGE_INFO_H_
#define PLATFORM_SKIA_SK_IMAGE_INFO_H_

#include <cstddef>
#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_color_space.h"
#include "platform/skia/sk_color_type.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_size.h"

// The shape of a pixel buffer: size, pixel layout, alpha meaning and colour space.
class LOOM_PLATFORM_EXPORT SkImageInfo {
 public:
  SkImageInfo() = default;

  static SkImageInfo Make(int width, int height, SkColorType color_type, SkAlphaType alpha_type,
                          sk_sp<SkColorSpace> color_space = nullptr);
  static SkImageInfo Make(SkISize size, SkColorType color_type, SkAlphaType alpha_type,
                          sk_sp<SkColorSpace> color_space = nullptr) {
    return Make(size.fWidth, size.fHeight, color_type, alpha_type, std::move(color_space));
  }
  static SkImageInfo MakeN32(int width, int height, SkAlphaType alpha_type,
                             sk_sp<SkColorSpace> color_space = nullptr) {
    return Make(width, height, kN32_SkColorType, alpha_type, std::move(color_space));
  }
  static SkImageInfo MakeN32Premul(int width, int height, sk_sp<SkColorSpace> color_space = nullptr) {
    return MakeN32(width, height, kPremul_SkAlphaType, std::move(color_space));
  }
  static SkImageInfo MakeN32Premul(SkISize size) { return MakeN32Premul(size.fWidth, size.fHeight); }
  static SkImageInfo MakeA8(int width, int height) {
    return Make(width, height, kAlpha_8_SkColorType, kPremul_SkAlphaType);
  }
  static SkImageInfo MakeUnknown(int width, int height) {
    return Make(width, height, kUnknown_SkColorType, kUnknown_SkAlphaType);
  }

  int width() const { return dimensions_.fWidth; }
  int height() const { return dimensions_.fHeight; }
  SkISize dimensions() const { return dimensions_; }
  SkIRect bounds() const { return SkIRect::MakeWH(width(), height()); }
  SkColorType colorType() const { return color_type_; }
  SkAlphaType alphaType() const { return alpha_type_; }
  SkColorSpace* colorSpace() const { return color_space_.get(); }
  sk_sp<SkColorSpace> refColorSpace() const { return color_space_; }
  bool isEmpty() const { return dimensions_.isEmpty(); }
  bool isOpaque() const {
    return alpha_type_ == kOpaque_SkAlphaType || SkColorTypeIsAlwaysOpaque(color_type_);
  }
  int bytesPerPixel() const { return SkColorTypeBytesPerPixel(color_type_); }
  int shiftPerPixel() const { return SkColorTypeShiftPerPixel(color_type_); }

  SkImageInfo makeWH(int width, int height) const;
  SkImageInfo makeDimensions(SkISize size) const { return makeWH(size.fWidth, size.fHeight); }
  SkImageInfo makeColorType(SkColorType color_type) const;
  SkImageInfo makeAlphaType(SkAlphaType alpha_type) const;
  SkImageInfo makeColorSpace(sk_sp<SkColorSpace> color_space) const;

  // Bytes of one tightly packed row, in 64 bits (never overflows).
  uint64_t minRowBytes64() const;
  // The same, or 0 when it does not fit in 31 bits.
  size_t minRowBytes() const;
  // Whether `row_bytes` can hold a row and is a multiple of the pixel size.
  bool validRowBytes(size_t row_bytes) const;
  // Offset of pixel (x, y) with the given row bytes.
  size_t computeOffset(int x, int y, size_t row_bytes) const;
  // Bytes that a buffer with `row_bytes` per row needs: (height - 1) rows plus one tight row.
  // 0 for an empty info; SIZE_MAX when the size does not fit (test with ByteSizeOverflowed).
  size_t computeByteSize(size_t row_bytes) const;
  size_t computeMinByteSize() const { return computeByteSize(minRowBytes()); }
  static bool ByteSizeOverflowed(size_t byte_size) { return byte_size == SIZE_MAX; }

  friend bool operator==(const SkImageInfo& a, const SkImageInfo& b);

 private:
  SkISize dimensions_;
  SkColorType color_type_ = kUnknown_SkColorType;
  SkAlphaType alpha_type_ = kUnknown_SkAlphaType;
  sk_sp<SkColorSpace> color_space_;
};

// Exported beside the class, as a friend declaration cannot carry the attribute.
LOOM_PLATFORM_EXPORT bool operator==(const SkImageInfo& a, const SkImageInfo& b);

#endif  // PLATFORM_SKIA_SK_IMAGE_INFO_H_
