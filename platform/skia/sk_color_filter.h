#ifndef PLATFORM_SKIA_SK_COLOR_FILTER_H_
#define PLATFORM_SKIA_SK_COLOR_FILTER_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_blend_mode.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_color_space.h"
#include "platform/skia/sk_ref_cnt.h"

// Changes each colour a draw produces, independently of its neighbours. Colours are sRGB
// throughout this layer, so the colour-space arguments convert nothing.
class LOOM_PLATFORM_EXPORT SkColorFilter : public SkRefCnt {
 public:
  SkColor4f filterColor4f(const SkColor4f& color, SkColorSpace* src_color_space,
                          SkColorSpace* dst_color_space) const;
  SkColor filterColor(SkColor color) const;

  // The 4x5 row-major matrix (R, G, B, A rows; the fifth column an offset in [0, 1] units) when
  // this filter is a single colour matrix.
  bool asAColorMatrix(float matrix[20]) const { return onAsAColorMatrix(matrix); }
  // This filter applied after `inner`.
  sk_sp<SkColorFilter> makeComposed(sk_sp<SkColorFilter> inner) const;
  // Whether transparent black comes out as some other colour (so the filter reaches pixels no
  // draw touched).
  bool affectsTransparentBlack() const;

  // Filters premultiplied colours in place; results lie in [0, 1].
  virtual void FilterPM(SkPMColor4f* colors, int count) const = 0;
  // Filters premultiplied platform-order pixels in place, as FilterPM does their colours.
  virtual void FilterRow(uint32_t* pixels, int count) const;

 protected:
  virtual bool onAsAColorMatrix(float matrix[20]) const { return false; }
};

namespace SkColorFilters {

// A colour matrix applied to unpremultiplied colour, the result clamped to [0, 1]. Null when an
// entry is not finite.
LOOM_PLATFORM_EXPORT sk_sp<SkColorFilter> Matrix(const float row_major[20]);
// Blends `color` (as source) over each filtered colour (as destination).
LOOM_PLATFORM_EXPORT sk_sp<SkColorFilter> Blend(const SkColor4f& color, SkBlendMode mode);
LOOM_PLATFORM_EXPORT sk_sp<SkColorFilter> Blend(SkColor color, SkBlendMode mode);
// `outer` after `inner`; either alone when the other is null.
LOOM_PLATFORM_EXPORT sk_sp<SkColorFilter> Compose(sk_sp<SkColorFilter> outer,
                                                  sk_sp<SkColorFilter> inner);

}  // namespace SkColorFilters

#endif  // PLATFORM_SKIA_SK_COLOR_FILTER_H_
