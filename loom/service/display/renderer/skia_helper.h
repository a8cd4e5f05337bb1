#ifndef LOOM_SERVICE_DISPLAY_RENDERER_SKIA_HELPER_H_
#define LOOM_SERVICE_DISPLAY_RENDERER_SKIA_HELPER_H_

#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/vector2d_f.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_image_filter.h"
#include "platform/skia/sk_point.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_ref_cnt.h"

class GrRecordingContext;

namespace loom {

// Skia work the renderers share.
class SkiaHelper {
 public:
  SkiaHelper() = delete;

  // Colours an overdraw count, kept in alpha as 1/255 per draw, the way the GL renderer shows
  // overdraw: twice blue, three times green, four times light red, five or more red; pixels
  // drawn once or never stay transparent.
  static sk_sp<SkColorFilter> MakeOverdrawColorFilter();

  // An image filter multiplying alpha by `opacity`.
  static sk_sp<SkImageFilter> BuildOpacityFilter(float opacity);

  // What of the quad's space a surface that `filter` (placed by `local_matrix`) draws on must
  // cover to make `result`: that, and what the filter reads for it of `content`, where the
  // source lies. A canvas keeps only what is drawn inside it: a smaller surface would filter
  // content past its edge as if transparent.
  static gfx::Rect FilterSurfaceRect(const gfx::Rect& content, const gfx::Rect& result,
                                     const SkImageFilter& filter, const SkMatrix& local_matrix);

  // `src_image`, whose top-left `src_rect` size stands at `src_rect` of the quad's space, drawn
  // through `filter` anchored at `origin` and scaled by `scale`, onto a GPU surface of `context`
  // covering FilterSurfaceRect for `dst_rect` (no larger than the context's textures). `subset`
  // is the part of the result to show, covering `dst_rect`; its top-left lies at `src_rect`'s
  // origin + `offset`. Without a filter the source is given back as it is. Null when nothing of
  // it can be seen or no surface can hold it.
  static sk_sp<SkImage> ApplyImageFilter(GrRecordingContext* context, sk_sp<SkImage> src_image,
                                         const gfx::RectF& src_rect, const gfx::RectF& dst_rect,
                                         const gfx::Vector2dF& scale, sk_sp<SkImageFilter> filter,
                                         SkIPoint* offset, SkIRect* subset,
                                         const gfx::PointF& origin, bool flush = true);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RENDERER_SKIA_HELPER_H_
