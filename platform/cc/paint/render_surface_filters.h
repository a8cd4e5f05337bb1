#ifndef PLATFORM_CC_PAINT_RENDER_SURFACE_FILTERS_H_
#define PLATFORM_CC_PAINT_RENDER_SURFACE_FILTERS_H_

#include <cstddef>

#include "platform/base/platform_export.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/cc/paint/paint_filter.h"
#include "platform/gfx/geometry/size_f.h"
#include "platform/gfx/geometry/vector2d_f.h"

namespace cc {

class LOOM_PLATFORM_EXPORT RenderSurfaceFilters {
 public:
  // Each operation nests the filter one level deeper, and drawing walks the nesting; longer
  // lists build no filter.
  static constexpr size_t kMaxOperations = 256;

  RenderSurfaceFilters() = delete;

  // The paint filter that applies `filters` in order to an input of `size` whose top-left
  // corner lies at `offset` (where a zoom centres its lens); null for an empty list.
  // Operations whose parameters are not finite (or a zoom that does not magnify) are left out;
  // out-of-range amounts are clamped as the filter definitions say. STRETCH has no raster
  // form here and is left out too. A list longer than kMaxOperations builds none.
  static sk_sp<PaintFilter> BuildImageFilter(const FilterOperations& filters, const gfx::SizeF& size,
                                             const gfx::Vector2dF& offset = gfx::Vector2dF());
};

}  // namespace cc

#endif  // PLATFORM_CC_PAINT_RENDER_SURFACE_FILTERS_H_
