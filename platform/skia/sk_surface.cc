/*
 * Creates raster surfaces and gives access to a surface's canvas and pixels. A set render_target_
 * marks a GPU surface, whose canvas and image info come from it; otherwise canvas_ and bitmap_
 * serve. Snapshots and reads first call ExecutePending for their area, since recorded work has not
 * reached the pixels yet, and then read bitmap_ in the row order that rows() reports.
 */
#include "platform/skia/sk_surface.h"

#include <cstring>

#include "platform/skia/gpu/render_target.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/raster/row_order.h"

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

// render_target_ stays null here, which is what makes the other methods treat the surface as
// raster.
SkSurface::SkSurface(const SkBitmap& bitmap, const SkSurfaceProps& props)
    : bitmap_(bitmap), props_(props), canvas_(std::make_unique<SkCanvas>(bitmap, props)) {}

// Defined here because the header only forward-declares RenderTarget, and destroying its
// unique_ptr needs the complete type.
SkSurface::~SkSurface() = default;

SkImageInfo SkSurface::imageInfo() const {
  return render_target_ ? render_target_->characterization().imageInfo() : bitmap_.info();
}

SkCanvas* SkSurface::getCanvas() {
  return render_target_ ? render_target_->canvas() : canvas_.get();
}

sk_sp<SkImage> SkSurface::makeImageSnapshot() { return makeImageSnapshot(bitmap_.bounds()); }

sk_sp<SkImage> SkSurface::makeImageSnapshot(const SkIRect& bounds) {
  ExecutePending(bounds);
  SkBitmap part;
  if (!CurrentPixels(bounds, &part)) return nullptr;
  if (render_target_ && render_target_->context()->glPixels()) {
    return SkImage::MakeGLSnapshot(sk_ref_sp(render_target_->context()), part,
                                   render_target_->characterization().origin());
  }
  // The bitmap stays mutable, so the image takes a copy.
  return SkImage::MakeFromBitmap(part);
}

skia_raster::RowOrder SkSurface::rows() const {
  return render_target_ ? render_target_->texture()->rows : skia_raster::RowOrder::kTopDown;
}

bool SkSurface::CurrentPixels(const SkIRect& area, SkBitmap* pixels) {
  if (rows() == skia_raster::RowOrder::kTopDown) {
    if (!bitmap_.extractSubset(pixels, area)) return false;
  } else {
    SkIRect part = area;
    // Clipping comes first, so the copy is sized to the visible part: columns 90 to 110 of a
    // surface 100 wide need only 10. When nothing is left, the later steps do not run.
    if (!part.intersect(bitmap_.bounds()) ||
        !pixels->tryAllocPixels(bitmap_.info().makeWH(part.width(), part.height())) ||
        !skia_raster::ReadPixels(bitmap_.pixmap(), rows(), pixels->pixmap(), part.fLeft,
                                 part.fTop)) {
      return false;
    }
    pixels->setImmutable();
  }
  // Readers of opaque pixels ignore the stored alpha, so nothing needs rewriting.
  return !reads_opaque_ || pixels->setAlphaType(kOpaque_SkAlphaType);
}

void SkSurface::draw(SkCanvas* canvas, float x, float y, const SkSamplingOptions& sampling,
                     const SkPaint* paint) {
  if (!canvas) return;
  // Taken before anything is drawn, so the pixels are those from before this call even if `canvas`
  // is this surface's own.
  sk_sp<SkImage> image = makeImageSnapshot();
  canvas->drawImage(image.get(), x, y, sampling, paint);
}

bool SkSurface::peekPixels(SkPixmap* pixmap) {
  return !render_target_ && bitmap_.peekPixels(pixmap);
}

bool SkSurface::peekCurrentPixels(SkPixmap* pixmap) {
  // Checked before ExecutePending, so a refused call does not run the recorded work.
  if (rows() != skia_raster::RowOrder::kTopDown) return false;
  ExecutePending(bitmap_.bounds());
  return bitmap_.peekPixels(pixmap);
}

bool SkSurface::readPixels(const SkPixmap& dst, int src_x, int src_y) {
  // MakeXYWH saturates, so a start near the 32-bit limit cannot wrap the area to be drawn.
  ExecutePending(SkIRect::MakeXYWH(src_x, src_y, dst.width(), dst.height()));
  return skia_raster::ReadPixels(bitmap_.pixmap(), rows(), dst, src_x, src_y);
}
