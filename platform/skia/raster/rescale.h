#ifndef PLATFORM_SKIA_RASTER_RESCALE_H_
#define PLATFORM_SKIA_RASTER_RESCALE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/skia/raster/plane_recycler.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_pixmap.h"
#include "platform/skia/sk_size.h"
#include "platform/skia/sk_yuva_info.h"

namespace skia_raster {

// Resamples `src` into new premultiplied 32-bit pixels of `size`: at once for kNearest, else in
// steps that at most halve or double each side, with a linear or a cubic (B = C = 1/3) filter.
// False when the sizes are empty, the pixels unreadable or the memory cannot be had.
[[nodiscard]] bool Rescale(const SkPixmap& src, SkISize size, SkImage::RescaleMode mode,
                           SkBitmap* result);

// Planes of an asynchronous read, owned by the result.
class PlaneReadResult : public SkImage::AsyncReadResult {
 public:
  struct Plane {
    std::vector<uint8_t> data;
    size_t row_bytes;
  };

  // Planes from `recycler`, when there is one, go back to it with the result.
  explicit PlaneReadResult(std::vector<Plane> planes,
                           std::shared_ptr<PlaneRecycler> recycler = nullptr);
  ~PlaneReadResult() override;

  int count() const override { return static_cast<int>(planes_.size()); }
  const void* data(int i) const override { return planes_[i].data.data(); }
  size_t rowBytes(int i) const override { return planes_[i].row_bytes; }

 private:
  std::vector<Plane> planes_;
  const std::shared_ptr<PlaneRecycler> recycler_;
};

// The pixels as Y, U and V planes of 4:2:0 video: full-size luma, chroma of half the size
// rounded up, each chroma sample from the average colour of its 2×2 block, with the matrix and
// range of `yuv_color_space`; an opaque pixmap's stored alpha is ignored. The planes come from
// `recycler` when there is one. Null for an unreadable or empty pixmap.
std::unique_ptr<PlaneReadResult> ConvertToYUV420(
    const SkPixmap& src, SkYUVColorSpace yuv_color_space,
    const std::shared_ptr<PlaneRecycler>& recycler = nullptr);

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_RESCALE_H_
