#ifndef LOOM_SERVICE_DISPLAY_RENDERER_FILTERED_PASS_CACHE_H_
#define LOOM_SERVICE_DISPLAY_RENDERER_FILTERED_PASS_CACHE_H_

#include <cstdint>

#include "platform/base/containers/flat_map.h"
#include "platform/frame/ids/aggregated_render_pass_id.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/vector2d_f.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_image_filter.h"
#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_ref_cnt.h"

namespace gfx {
class Transform;
}  // namespace gfx

namespace loom {

class AggregatedRenderPassDrawQuad;

// Where a quad's filters are anchored in its space: at `origin`, scaled by `scale`.
SkMatrix FilterLocalMatrix(const gfx::Vector2dF& scale, const gfx::PointF& origin);
// The same for the quad's own filter origin and scale.
SkMatrix FilterLocalMatrix(const AggregatedRenderPassDrawQuad& quad);

// The part of the quad's space that `clip` (in the space `quad_to_clip_space` maps the quad
// into) lets through, with a margin; empty when the quad cannot be mapped back.
SkIRect VisibleQuadRect(const gfx::Transform& quad_to_clip_space, const gfx::Rect& clip);

// `source` drawn at `at` through `filter` placed by `local_matrix` (see FilterLocalMatrix),
// onto a surface covering `result_rect` of that space. Null when no surface can hold it.
sk_sp<SkImage> FilterPassImage(const SkImageFilter& filter, const SkMatrix& local_matrix,
                               const gfx::Point& at, const SkImage& source,
                               const SkIRect& result_rect);

// `image`, lying at `rect`, cut to the part outside which it is transparent, with `rect`
// following; as it is when all of it is. Each quad drawing the result then touches no more
// pixels than that.
sk_sp<SkImage> CutTransparentEdges(sk_sp<SkImage> image, SkIRect* rect);

// Render passes' filtered content for one frame, so that every quad showing the same part of
// a pass reuses one result however many quads draw it, and only what can be seen is filtered.
class FilteredPassCache {
 public:
  struct Entry {
    gfx::Rect quad_rect;
    gfx::Vector2dF filters_scale;
    gfx::PointF filters_origin;
    // The part of the filter's output that was computed: what is visible of it.
    SkIRect bounds;
    // Null when no surface could hold the result.
    sk_sp<SkImage> image;
    // Where `image` lies in the quad's space: inside `bounds`, all of it outside transparent.
    SkIRect image_rect;
  };

  // What `Get` needs for a quad: the part of the filter's output to compute and what
  // computing it reads, both empty when nothing of it is visible.
  struct Need {
    SkIRect bounds;
    // Pixels written and read: what the work costs.
    int64_t pixels = 0;
  };

  FilteredPassCache();
  FilteredPassCache(const FilteredPassCache&) = delete;
  FilteredPassCache& operator=(const FilteredPassCache&) = delete;
  ~FilteredPassCache();

  // What of `filter`'s output for `quad` lies in `visible` (the quad's space).
  static Need NeedFor(const AggregatedRenderPassDrawQuad& quad, const SkImageFilter& filter,
                      const SkIRect& visible);

  // The result kept for the quad's pass that covers `bounds` as the quad shows it; null when
  // none does.
  const Entry* Find(const AggregatedRenderPassDrawQuad& quad, const SkIRect& bounds) const;
  // Keeps `image`, lying at `image_rect` and computed for `bounds`, as the quad's pass's
  // result, in place of any before.
  const Entry& Keep(const AggregatedRenderPassDrawQuad& quad, const SkIRect& bounds,
                    sk_sp<SkImage> image, const SkIRect& image_rect);
  // At the end of a frame.
  void Clear() { entries_.clear(); }

 private:
  base::flat_map<AggregatedRenderPassId, Entry> entries_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RENDERER_FILTERED_PASS_CACHE_H_
