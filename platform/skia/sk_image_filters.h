#ifndef PLATFORM_SKIA_SK_IMAGE_FILTERS_H_
#define PLATFORM_SKIA_SK_IMAGE_FILTERS_H_

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_image_filter.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_tile_mode.h"

// Factories of image filters. A null input stands for the drawn content. Factories return null
// (no filter) for parameters that are not finite or out of their domain; blur sigmas above
// the largest supported one are clamped.
namespace SkImageFilters {

// Bounds an output, in local space; a default crop bounds nothing.
struct CropRect {
  CropRect() = default;
  CropRect(std::nullptr_t) {}                   // NOLINT: no crop converts implicitly.
  CropRect(const SkRect& rect) : rect(rect) {}  // NOLINT: a rectangle converts implicitly.
  CropRect(const SkRect* rect) {                // NOLINT: an optional rectangle too.
    if (rect) this->rect = *rect;
  }
  const SkRect* get() const { return rect ? &*rect : nullptr; }

  std::optional<SkRect> rect;
};

sk_sp<SkImageFilter> Blur(float sigma_x, float sigma_y, SkTileMode tile_mode,
                          sk_sp<SkImageFilter> input, const CropRect& crop = {});
sk_sp<SkImageFilter> Blur(float sigma_x, float sigma_y, sk_sp<SkImageFilter> input,
                          const CropRect& crop = {});
// Moves the input by (dx, dy), rounded to whole device pixels.
LOOM_PLATFORM_EXPORT sk_sp<SkImageFilter> Offset(float dx, float dy, sk_sp<SkImageFilter> input,
                                                 const CropRect& crop = {});
LOOM_PLATFORM_EXPORT sk_sp<SkImageFilter> ColorFilter(sk_sp<SkColorFilter> filter,
                                                      sk_sp<SkImageFilter> input,
                                                      const CropRect& crop = {});
// The input over its own shadow: its alpha in `color`, blurred and moved by (dx, dy).
sk_sp<SkImageFilter> DropShadow(float dx, float dy, float sigma_x, float sigma_y, SkColor color,
                                sk_sp<SkImageFilter> input, const CropRect& crop = {});
// `outer` applied to the result of `inner`.
LOOM_PLATFORM_EXPORT sk_sp<SkImageFilter> Compose(sk_sp<SkImageFilter> outer,
                                                  sk_sp<SkImageFilter> inner);
// Shows the middle of `lens_bounds` magnified `zoom_amount` times, easing back to no
// magnification over `inset` pixels at the lens's edges.
sk_sp<SkImageFilter> Magnifier(const SkRect& lens_bounds, float zoom_amount, float inset,
                               sk_sp<SkImageFilter> input, const CropRect& crop = {});
// Raises alpha to at least `inner_min` inside `region` and lowers it to at most `outer_max`
// outside, scaling each pixel's colour with its alpha.
sk_sp<SkImageFilter> AlphaThreshold(std::vector<SkRect> region, float inner_min, float outer_max,
                                    sk_sp<SkImageFilter> input, const CropRect& crop = {});

}  // namespace SkImageFilters

#endif  // PLATFORM_SKIA_SK_IMAGE_FILTERS_H_
