#ifndef PLATFORM_SKIA_RASTER_SAMPLER_H_
#define PLATFORM_SKIA_RASTER_SAMPLER_H_

#include <cstdint>

#include "platform/skia/sk_pixmap.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_sampling_options.h"
#include "platform/skia/sk_tile_mode.h"

namespace skia_raster {

// Reads premultiplied colours from a pixmap at image coordinates (texel centres at +0.5).
// Reads stay inside `limit` (the image, or the subset a strict draw may not leave), which tile
// modes repeat or clamp to.
class Sampler {
 public:
  Sampler(const SkPixmap& pixmap, const SkRect& limit, SkTileMode tile_x, SkTileMode tile_y,
          const SkSamplingOptions& sampling);

  // Channels in platform order (b, g, r, a), premultiplied, 0 to 255.
  void Sample(float u, float v, float out[4]) const;
  uint32_t SamplePM(float u, float v) const;
  // Samples `count` points from (u, v) in steps of (du, dv) with integer arithmetic. Returns
  // false, writing nothing, unless the pixels are 32-bit platform or RGBA order (premultiplied
  // or opaque), both tile modes clamp and the filter is nearest or linear.
  bool SampleRow(float u, float v, float du, float dv, int count, uint32_t* out) const;

 private:
  // SampleRow with the channels in the pixmap's order.
  bool SampleRowAsStored(float u, float v, float du, float dv, int count, uint32_t* out) const;
  // Maps a texel index into the limit per the tile mode; false for a decal miss.
  bool TileIndex(int64_t i, bool x_axis, int* out) const;
  bool Texel(int64_t x, int64_t y, float out[4]) const;
  // Clamps a sample coordinate for clamp tiling so the filter stays inside the limit.
  float ClampCoord(float c, bool x_axis) const;

  SkPixmap pixmap_;
  SkRect limit_;
  SkIRect texels_;
  SkTileMode tile_x_;
  SkTileMode tile_y_;
  SkSamplingOptions sampling_;
  bool fast_row_ = false;
  bool swap_row_ = false;
};

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_SAMPLER_H_
