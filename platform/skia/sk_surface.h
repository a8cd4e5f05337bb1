#ifndef PLATFORM_SKIA_SK_SURFACE_H_
#define PLATFORM_SKIA_SK_SURFACE_H_

#include <cstddef>
#include <memory>

#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_image_info.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/skia/sk_surface_props.h"

// Pixels with a canvas that draws into them.
class SkSurface : public SkRefCnt {
 public:
  // A surface over new zeroed memory: 32-bit BGRA, premultiplied or opaque. Null when the info
  // is not one of those, is empty, or the memory cannot be had. `row_bytes` 0 means the
  // minimum.
  static sk_sp<SkSurface> MakeRaster(const SkImageInfo& info, size_t row_bytes,
                                     const SkSurfaceProps* props);
  static sk_sp<SkSurface> MakeRaster(const SkImageInfo& info, const SkSurfaceProps* props = nullptr) {
    return MakeRaster(info, 0, props);
  }
  static sk_sp<SkSurface> MakeRasterN32Premul(int width, int height,
                                              const SkSurfaceProps* props = nullptr) {
    return MakeRaster(SkImageInfo::MakeN32Premul(width, height), props);
  }

  ~SkSurface() override;

  int width() const { return bitmap_.width(); }
  int height() const { return bitmap_.height(); }
  SkImageInfo imageInfo() const { return bitmap_.info(); }
  const SkSurfaceProps& props() const { return props_; }

  SkCanvas* getCanvas() { return canvas_.get(); }
  // An image of the pixels as they are now; later drawing does not change it.
  sk_sp<SkImage> makeImageSnapshot();
  // The same for `bounds` ∩ the surface; null when that is empty.
  sk_sp<SkImage> makeImageSnapshot(const SkIRect& bounds);
  // Draws the current pixels into `canvas` with their top-left corner at (x, y).
  void draw(SkCanvas* canvas, float x, float y, const SkSamplingOptions& sampling,
            const SkPaint* paint);
  void draw(SkCanvas* canvas, float x, float y, const SkPaint* paint = nullptr) {
    draw(canvas, x, y, SkSamplingOptions(), paint);
  }

  bool peekPixels(SkPixmap* pixmap) { return bitmap_.peekPixels(pixmap); }
  [[nodiscard]] bool readPixels(const SkPixmap& dst, int src_x, int src_y) {
    return bitmap_.readPixels(dst.info(), dst.writable_addr(), dst.rowBytes(), src_x, src_y);
  }

 private:
  SkSurface(const SkBitmap& bitmap, const SkSurfaceProps& props);

  SkBitmap bitmap_;
  SkSurfaceProps props_;
  std::unique_ptr<SkCanvas> canvas_;
};

#endif  // PLATFORM_SKIA_SK_SURFACE_H_
