/*
 * Draws an image through a Skia filter onto a GPU surface just large enough for the visible result
 * and the source pixels it depends on. ApplyImageFilter cuts the source down to the part shown,
 * asks FilterSurfaceRect how far the surface must reach, draws with the filter and reports through
 * `offset` and `subset` where the result lies. Rectangles stay in the quad's space until the
 * canvas translation maps them to surface pixels.
 */
#include "loom/service/display/renderer/skia_helper.h"

#include <utility>

#include "loom/service/display/renderer/filtered_pass_cache.h"
#include "platform/cc/base/scoped_subnormal_float_disabler.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_image_filters.h"
#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_sampling_options.h"
#include "platform/skia/sk_surface.h"

namespace loom {

sk_sp<SkImageFilter> SkiaHelper::BuildOpacityFilter(float opacity) {
  // Four rows of five: each row gives one output channel from R, G, B, A and a constant. Only the
  // alpha row differs from identity, so opacity 0.5 turns alpha 0.8 into 0.4.
  const float matrix[20] = {1, 0, 0, 0,       0,  //
                            0, 1, 0, 0,       0,  //
                            0, 0, 1, 0,       0,  //
                            0, 0, 0, opacity, 0};
  return SkImageFilters::ColorFilter(SkColorFilters::Matrix(matrix), nullptr);
}

gfx::Rect SkiaHelper::FilterSurfaceRect(const gfx::Rect& content, const gfx::Rect& result,
                                        const SkImageFilter& filter, const SkMatrix& local_matrix) {
  const SkIRect wanted = SkIRect::MakeXYWH(result.x(), result.y(), result.width(), result.height());
  // The reverse direction goes from wanted output back to the input needed for it.
  SkIRect read = filter.filterBounds(wanted, local_matrix, SkImageFilter::kReverse_MapDirection);
  gfx::Rect surface = result;
  // When the two do not overlap, the surface is just `result`. For a result of 0..100 across, a
  // filter reading 10 further each way needs -10..110; content at 0..105 cuts that to 0..105,
  // which becomes the surface's width.
  if (read.intersect(
          SkIRect::MakeXYWH(content.x(), content.y(), content.width(), content.height()))) {
    surface.Union(gfx::Rect(read.x(), read.y(), read.width(), read.height()));
  }
  return surface;
}

sk_sp<SkImage> SkiaHelper::ApplyImageFilter(GrRecordingContext* context, sk_sp<SkImage> src_image,
                                            const gfx::RectF& src_rect, const gfx::RectF& dst_rect,
                                            const gfx::Vector2dF& scale,
                                            sk_sp<SkImageFilter> filter, SkIPoint* offset,
                                            SkIRect* subset, const gfx::PointF& origin,
                                            bool flush) {
  if (!src_image) return nullptr;
  if (!filter) {
    *offset = SkIPoint::Make(0, 0);
    *subset = src_image->bounds();
    return src_image;
  }
  // Only the part of the source the quad shows is filtered.
  const gfx::Rect source = gfx::ToEnclosingRect(src_rect);
  // Starts at 0,0 because the image's own top-left stands at the source origin. Rounding outwards
  // can exceed the image: x from 10.5 to 30.5 becomes 10..31, 21 wide, and a 20 wide image cuts it
  // back to 20.
  SkIRect shown = SkIRect::MakeWH(source.width(), source.height());
  if (!shown.intersect(src_image->bounds())) return nullptr;
  sk_sp<SkImage> content = src_image->makeSubset(shown);
  if (!content) return nullptr;

  const gfx::Rect wanted = gfx::ToEnclosingRect(dst_rect);
  if (wanted.IsEmpty()) return nullptr;
  const SkMatrix local_matrix = FilterLocalMatrix(scale, origin);
  const gfx::Rect drawn(source.origin(), gfx::Size(shown.width(), shown.height()));
  const gfx::Rect surface_rect = FilterSurfaceRect(drawn, wanted, *filter, local_matrix);
  sk_sp<SkSurface> surface = SkSurface::MakeRenderTarget(
      context, SkBudgeted::kYes,
      SkImageInfo::MakeN32Premul(surface_rect.width(), surface_rect.height()), 0,
      kTopLeft_GrSurfaceOrigin, nullptr);
  if (!surface) return nullptr;

  cc::ScopedSubnormalFloatDisabler disabler;
  SkCanvas* canvas = surface->getCanvas();
  // Moves the surface's corner to pixel 0,0: with surface_rect.x() at -10, content at x 0 lands on
  // pixel 10.
  canvas->translate(static_cast<float>(-surface_rect.x()), static_cast<float>(-surface_rect.y()));
  SkPaint paint;
  paint.setImageFilter(filter->makeWithLocalMatrix(local_matrix));
  canvas->drawImage(content.get(), static_cast<float>(source.x()), static_cast<float>(source.y()),
                    SkSamplingOptions(), &paint);
  if (flush) surface->flushAndSubmit();
  *offset = SkIPoint::Make(wanted.x() - source.x(), wanted.y() - source.y());
  *subset = SkIRect::MakeXYWH(wanted.x() - surface_rect.x(), wanted.y() - surface_rect.y(),
                              wanted.width(), wanted.height());
  // For a source at 10,10, a wanted rect of 40x40 at 5,5 and a surface starting at 0,0, `offset`
  // is -5,-5 and `subset` is 40x40 at 5,5.
  return surface->makeImageSnapshot();
}

}  // namespace loom
