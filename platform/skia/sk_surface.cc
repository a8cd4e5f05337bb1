#include "platform/skia/sk_surface.h"

#include <cstring>

sk_sp<SkSurface> SkSurface::MakeRaster(const SkImageInfo& info, size_t row_bytes,
                                       const SkSurfaceProps* props) {
  if (info.colorType() != kBGRA_8888_SkColorType || info.isEmpty() ||
      (info.alphaType() != kPremul_SkAlphaType && info.alphaType() != kOpaque_SkAlphaType)) {
    return nullptr;
  }
  SkBitmap bitmap;
  if (!bitmap.tryAllocPixels(info, row_bytes)) return nullptr;
  return sk_sp<SkSurface>(new SkSurface(bitmap, props ? *props : SkSurfaceProps()));
}

SkSurface::SkSurface(const SkBitmap& bitmap, const SkSurfaceProps& props)
    : bitmap_(bitmap), props_(props), canvas_(std::make_unique<SkCanvas>(bitmap, props)) {}

SkSurface::~SkSurface() = default;

sk_sp<SkImage> SkSurface::makeImageSnapshot() { return makeImageSnapshot(bitmap_.bounds()); }

sk_sp<SkImage> SkSurface::makeImageSnapshot(const SkIRect& bounds) {
  SkBitmap part;
  if (!bitmap_.extractSubset(&part, bounds)) return nullptr;
  // The bitmap stays mutable, so the image takes a copy.
  return SkImage::MakeFromBitmap(part);
}

void SkSurface::draw(SkCanvas* canvas, float x, float y, const SkSamplingOptions& sampling,
                     const SkPaint* paint) {
  if (!canvas) return;
  sk_sp<SkImage> image = makeImageSnapshot();
  canvas->drawImage(image.get(), x, y, sampling, paint);
}
