#ifndef PLATFORM_SKIA_SK_PIXEL_REF_H_
#define PLATFORM_SKIA_SK_PIXEL_REF_H_

#include <atomic>
#include <cstddef>

#include "platform/skia/sk_ref_cnt.h"

// Pixel memory shared by bitmaps and images. Its release procedure runs exactly once, when the
// last holder lets go.
class SkPixelRef : public SkRefCnt {
 public:
  using ReleaseProc = void (*)(void* pixels, void* context);

  SkPixelRef(int width, int height, void* pixels, size_t row_bytes, ReleaseProc release,
             void* context);
  ~SkPixelRef() override;

  int width() const { return width_; }
  int height() const { return height_; }
  void* pixels() const { return pixels_; }
  size_t rowBytes() const { return row_bytes_; }

  // Once immutable, the pixels never change again; images may then share them.
  bool isImmutable() const { return immutable_.load(std::memory_order_acquire); }
  void setImmutable() { immutable_.store(true, std::memory_order_release); }

 private:
  const int width_;
  const int height_;
  void* const pixels_;
  const size_t row_bytes_;
  const ReleaseProc release_;
  void* const context_;
  std::atomic<bool> immutable_{false};
};

#endif  // PLATFORM_SKIA_SK_PIXEL_REF_H_
