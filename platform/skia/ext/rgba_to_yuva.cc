/*
 * Turns an image into a luma plane and a half-size plane of paired chroma, and draws both into the
 * destination surfaces. The image is read, scaled to the region and converted, then each plane is
 * packed into a 32-bit bitmap. Drawing comes last, once every step that can fail has succeeded, so
 * an early return leaves both surfaces untouched.
 */
#include "platform/skia/ext/rgba_to_yuva.h"

#include <cstdint>
#include <memory>

#include "platform/skia/raster/rescale.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_paint.h"

namespace skia {
namespace {

// The image's pixels at `size`, premultiplied 32-bit; empty when they cannot be had.
SkBitmap PixelsAtSize(SkImage* image, SkISize size) {
  SkBitmap pixels;
  if (!pixels.tryAllocPixels(SkImageInfo::MakeN32Premul(image->width(), image->height())) ||
      !image->readPixels(pixels.pixmap(), 0, 0)) {
    return SkBitmap();
  }
  // Pixels already at the wanted size skip the rescale.
  if (pixels.dimensions() == size) return pixels;
  SkBitmap scaled;
  if (!skia_raster::Rescale(pixels.pixmap(), size, SkImage::RescaleMode::kRepeatedLinear,
                            &scaled)) {
    return SkBitmap();
  }
  return scaled;
}

void DrawPlane(const SkBitmap& plane, SkSurface* surface, int x, int y) {
  SkPaint paint;
  // Replaces what is there. Luma samples are stored in alpha, so ordinary blending would let old
  // contents show through dark areas.
  paint.setBlendMode(SkBlendMode::kSrc);
  surface->getCanvas()->drawImage(SkImage::MakeFromBitmap(plane), static_cast<float>(x),
                                  static_cast<float>(y), SkSamplingOptions(), &paint);
}

}  // namespace

void BlitRGBAToYUVA(SkImage* src_image, SkSurface* dst_surfaces[SkYUVAInfo::kMaxPlanes],
                    const SkYUVAInfo& dst_yuva_info, const SkRect& dst_region) {
  if (!src_image || dst_yuva_info.planeConfig() != SkYUVAInfo::PlaneConfig::kY_UV ||
      dst_yuva_info.subsampling() != SkYUVAInfo::Subsampling::k420 || !dst_surfaces[0] ||
      !dst_surfaces[1]) {
    return;
  }
  const SkIRect region =
      dst_region.isEmpty() ? SkIRect::MakeSize(dst_yuva_info.dimensions()) : dst_region.round();
  // A region that is not empty can still round to nothing: one from 0 to 0.4 becomes 0 wide.
  if (region.isEmpty()) return;
  const SkBitmap rgba = PixelsAtSize(src_image, region.size());
  if (rgba.drawsNothing()) return;
  std::unique_ptr<skia_raster::PlaneReadResult> yuv =
      skia_raster::ConvertToYUV420(rgba.pixmap(), dst_yuva_info.yuvColorSpace());
  if (!yuv) return;
  // Rounds up so that an odd last column or row keeps its chroma: a width of 5 needs 3 samples.
  const int chroma_width = (region.width() + 1) / 2;
  const int chroma_height = (region.height() + 1) / 2;
  SkBitmap luma;
  SkBitmap chroma;
  if (!luma.tryAllocN32Pixels(region.width(), region.height()) ||
      !chroma.tryAllocN32Pixels(chroma_width, chroma_height)) {
    return;
  }
  // Widens the byte to unsigned 32 bits, so shifting it by 24 cannot overflow a signed int.
  auto sample = [&yuv](int plane, int x, int y) {
    return uint32_t{static_cast<const uint8_t*>(yuv->data(plane))[y * yuv->rowBytes(plane) + x]};
  };
  // A one-channel sample goes in alpha, where Skia reads a one-channel image, and in red, where
  // a GPU stores it in the buffer behind the plane.
  for (int y = 0; y < region.height(); ++y) {
    // A sample of 0x50 is stored as 0x50500000.
    for (int x = 0; x < region.width(); ++x)
      *luma.getAddr32(x, y) = sample(0, x, y) << 24 | sample(0, x, y) << 16;
  }
  for (int y = 0; y < chroma_height; ++y) {
    // The two chroma planes are interleaved here, plane 1 in red and plane 2 in green.
    for (int x = 0; x < chroma_width; ++x) {
      *chroma.getAddr32(x, y) = 0xFF000000u | sample(1, x, y) << 16 | sample(2, x, y) << 8;
    }
  }
  DrawPlane(luma, dst_surfaces[0], region.left(), region.top());
  // Chroma has half the resolution, so its position is halved too: a region at (10, 20) goes to
  // (5, 10).
  DrawPlane(chroma, dst_surfaces[1], region.left() / 2, region.top() / 2);
}

}  // namespace skia
