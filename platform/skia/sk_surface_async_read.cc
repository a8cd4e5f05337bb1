/*
 * Reads a rectangle of a surface back at a requested size, as one plane in the caller's layout or
 * as YUV 4:2:0 planes, and hands the result to a callback. Both entry points get their pixels from
 * RescaledPixels, convert them into planes with the surface's shared recycler, and finish in
 * Answer. Answer calls back at once when there is no render target and otherwise queues the call
 * on it. A failure travels along the same path as a null result, so the callback is still reached.
 */
#include <memory>
#include <utility>
#include <vector>

#include "platform/skia/gpu/render_target.h"
#include "platform/skia/raster/rescale.h"
#include "platform/skia/sk_surface.h"

SkBitmap SkSurface::RescaledPixels(const SkIRect& src_rect, SkISize size,
                                   SkImage::RescaleMode mode) {
  SkBitmap result;
  SkBitmap source;
  // An empty bitmap is the failure value: both readers test drawsNothing() and answer null. The
  // source must lie wholly inside the surface; it is refused, not clipped.
  if (src_rect.isEmpty() || !bitmap_.bounds().contains(src_rect) || size.isEmpty()) return result;
  // Must come before CurrentPixels, so that the read sees drawing still pending for this
  // rectangle.
  ExecutePending(src_rect);
  if (!CurrentPixels(src_rect, &source)) return result;
  // A read at the source's own size changes no pixel: the readers below take the pixels before
  // anything can draw again, so they read the surface's own when they are in the result's form.
  if (src_rect.size() == size && source.colorType() == kBGRA_8888_SkColorType &&
      (source.alphaType() == kPremul_SkAlphaType || source.alphaType() == kOpaque_SkAlphaType)) {
    return source;
  }
  const bool copied =
      src_rect.size() == size
          ? result.tryAllocPixels(SkImageInfo::MakeN32Premul(size.width(), size.height())) &&
                source.pixmap().readPixels(result.pixmap())
          : skia_raster::Rescale(source.pixmap(), size, mode, &result);
  // A failed copy can leave allocated storage in result, which would pass the readers'
  // drawsNothing() test.
  if (!copied) result.reset();
  return result;
}

// Created on first use and then kept. Shared ownership lets a result that holds a copy give its
// planes back after the surface is gone.
const std::shared_ptr<skia_raster::PlaneRecycler>& SkSurface::Recycler() {
  if (!plane_recycler_) plane_recycler_ = std::make_shared<skia_raster::PlaneRecycler>();
  return plane_recycler_;
}

void SkSurface::Answer(ReadPixelsCallback callback, ReadPixelsContext context,
                       std::unique_ptr<const SkImage::AsyncReadResult> result) {
  if (!render_target_) {
    callback(context, std::move(result));
    return;
  }
  // The callback is copyable, the result is not: it waits in a holder the callback shares.
  auto holder =
      std::make_shared<std::unique_ptr<const SkImage::AsyncReadResult>>(std::move(result));
  // The context pointer is captured as it is, so it must stay valid until the work completes.
  render_target_->WhenComplete(
      [callback, context, holder] { callback(context, std::move(*holder)); });
}

void SkSurface::asyncRescaleAndReadPixels(const SkImageInfo& info, const SkIRect& src_rect,
                                          SkImage::RescaleGamma /*rescale_gamma*/,
                                          SkImage::RescaleMode rescale_mode,
                                          ReadPixelsCallback callback, ReadPixelsContext context) {
  SkBitmap pixels = RescaledPixels(src_rect, info.dimensions(), rescale_mode);
  std::unique_ptr<skia_raster::PlaneReadResult> result;
  const size_t row_bytes = info.minRowBytes();
  const size_t byte_size = info.computeByteSize(row_bytes);
  // A byte size of SIZE_MAX means the computation overflowed, so nothing is taken from the
  // recycler.
  if (!pixels.drawsNothing() && row_bytes != 0 && byte_size != SIZE_MAX) {
    std::vector<uint8_t> data = Recycler()->Take(byte_size);
    if (pixels.readPixels(info, data.data(), row_bytes, 0, 0)) {
      std::vector<skia_raster::PlaneReadResult::Plane> planes;
      planes.push_back({std::move(data), row_bytes});
      result = std::make_unique<skia_raster::PlaneReadResult>(std::move(planes), Recycler());
    } else {
      Recycler()->Give(std::move(data));
    }
  }
  Answer(callback, context, std::move(result));
}

void SkSurface::asyncRescaleAndReadPixelsYUV420(
    SkYUVColorSpace yuv_color_space, sk_sp<SkColorSpace> /*dst_color_space*/,
    const SkIRect& src_rect, const SkISize& dst_size, SkImage::RescaleGamma /*rescale_gamma*/,
    SkImage::RescaleMode rescale_mode, ReadPixelsCallback callback, ReadPixelsContext context) {
  SkBitmap pixels = RescaledPixels(src_rect, dst_size, rescale_mode);
  std::unique_ptr<const SkImage::AsyncReadResult> result;
  if (!pixels.drawsNothing())
    result = skia_raster::ConvertToYUV420(pixels.pixmap(), yuv_color_space, Recycler());
  Answer(callback, context, std::move(result));
}
