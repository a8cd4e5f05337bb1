#ifndef PLATFORM_SKIA_RASTER_BLUR_H_
#define PLATFORM_SKIA_RASTER_BLUR_H_

#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_point.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_tile_mode.h"

namespace skia_raster {

// The largest blur sigma, in device pixels; larger ones are clamped to it.
constexpr float kMaxBlurSigma = 532.0f;

// How far (in pixels) a blur of `sigma` reaches from a pixel.
int BlurReach(float sigma);

// Blurs `src` (premultiplied 32-bit platform order, its top-left pixel at `src_origin`) with a
// Gaussian of the given sigmas into `dst`, 32-bit pixels the size of `dst_bounds` that cover
// `dst_bounds` in the same space. Pixels outside `src` are read through `tile` (decal:
// transparent). Small sigmas use the exact kernel; larger ones a fixed number of box passes of
// the same total variance, so the cost per pixel does not depend on sigma. False when `dst` does not match `dst_bounds`.
[[nodiscard]] bool GaussianBlur(const SkPixmap& src, SkIPoint src_origin, float sigma_x,
                                float sigma_y, SkTileMode tile, const SkIRect& dst_bounds,
                                SkBitmap* dst);

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_BLUR_H_
