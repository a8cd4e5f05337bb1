/*
 * Filters the content of render passes on raster surfaces and keeps one result for each pass id.
 * Rectangles in the quad's space tie the steps together: VisibleQuadRect yields what can be seen,
 * NeedFor narrows that to the bounds to compute and their cost, and Find looks for a kept result
 * covering those bounds. Where there is none, FilterPassImage makes the image, CutTransparentEdges
 * trims it and Keep stores it. NeedFor and FilterPassImage size the surface with the same helper,
 * so the cost counted is that of the surface really made.
 */
#include "loom/service/display/renderer/filtered_pass_cache.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "loom/service/display/renderer/skia_helper.h"
#include "platform/cc/base/math_util.h"
#include "platform/cc/base/scoped_subnormal_float_disabler.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_pixmap.h"
#include "platform/skia/sk_sampling_options.h"
#include "platform/skia/sk_surface.h"

namespace loom {
namespace {

SkIRect RectToSkIRect(const gfx::Rect& rect) {
  return SkIRect::MakeXYWH(rect.x(), rect.y(), rect.width(), rect.height());
}

// Multiplies in 64 bits: a 65536 x 65536 rect has 2^32 pixels, which a 32-bit int cannot hold.
int64_t Area(const SkIRect& rect) { return rect.width64() * rect.height64(); }

// One compare covers all four channels, since a premultiplied pixel with zero alpha has zero
// colour too. `right` is exclusive, and an empty span counts as transparent.
bool RowIsTransparent(const SkPixmap& pixels, int y, int left, int right) {
  const uint32_t* row = pixels.addr32(0, y);
  for (int x = left; x < right; ++x) {
    if (row[x] != 0) return false;
  }
  return true;
}

bool ColumnIsTransparent(const SkPixmap& pixels, int x, int top, int bottom) {
  for (int y = top; y < bottom; ++y) {
    if (*pixels.addr32(x, y) != 0) return false;
  }
  return true;
}

// The part of the premultiplied 32-bit `pixels` outside which all is transparent.
SkIRect OpaqueBounds(const SkPixmap& pixels) {
  // Rows go first, so the columns are scanned only between the rows that remain. In a wholly
  // transparent image `top` meets `bottom`, every column then passes as transparent, and the
  // result is empty.
  int top = 0, bottom = pixels.height(), left = 0, right = pixels.width();
  while (top < bottom && RowIsTransparent(pixels, top, left, right)) ++top;
  while (bottom > top && RowIsTransparent(pixels, bottom - 1, left, right)) --bottom;
  while (left < right && ColumnIsTransparent(pixels, left, top, bottom)) ++left;
  while (right > left && ColumnIsTransparent(pixels, right - 1, top, bottom)) --right;
  return SkIRect::MakeLTRB(left, top, right, bottom);
}

}  // namespace

SkMatrix FilterLocalMatrix(const gfx::Vector2dF& scale, const gfx::PointF& origin) {
  SkMatrix local_matrix = SkMatrix::Translate(origin.x(), origin.y());
  // The scale applies before the translation: with scale 2 and origin (10, 20), the point (2, 3)
  // maps to (14, 26).
  local_matrix.preScale(scale.x(), scale.y());
  return local_matrix;
}

SkMatrix FilterLocalMatrix(const AggregatedRenderPassDrawQuad& quad) {
  return FilterLocalMatrix(quad.filters_scale, quad.filters_origin);
}

SkIRect VisibleQuadRect(const gfx::Transform& quad_to_clip_space, const gfx::Rect& clip) {
  gfx::Transform flat = quad_to_clip_space;
  flat.FlattenTo2d();
  gfx::Transform inverse;
  // A quad squeezed to a line or seen edge-on has no inverse; the empty rect makes NeedFor ask for
  // no work.
  if (!flat.GetInverse(&inverse)) return SkIRect::MakeEmpty();
  gfx::Rect visible = cc::MathUtil::MapEnclosingClippedRect(inverse, clip);
  // Sampling and the passes of a blur read beyond the pixels they write: the margin keeps
  // filters of ordinary reach exact at the edge of what is seen.
  constexpr int kMargin = 128;
  // The margin is in the quad's units, not the clip's: a visible 100 x 100 part grows to 356 x 356
  // whatever the quad's scale on screen.
  visible.Outset(kMargin);
  return RectToSkIRect(visible);
}

sk_sp<SkImage> FilterPassImage(const SkImageFilter& filter, const SkMatrix& local_matrix,
                               const gfx::Point& at, const SkImage& source,
                               const SkIRect& result_rect) {
  const gfx::Rect result(result_rect.x(), result_rect.y(), result_rect.width(),
                         result_rect.height());
  const gfx::Rect surface_rect = SkiaHelper::FilterSurfaceRect(
      gfx::Rect(at, gfx::Size(source.width(), source.height())), result, filter, local_matrix);
  const sk_sp<SkSurface> surface = SkSurface::MakeRaster(
      SkImageInfo::MakeN32Premul(surface_rect.width(), surface_rect.height()));
  // Raster surfaces cannot be made for empty or overly large sizes.
  if (!surface) return nullptr;

  // Faint blur tails can fall into subnormal floats, which are slow to compute with; they count as
  // zero until this goes out of scope.
  cc::ScopedSubnormalFloatDisabler disabler;
  SkCanvas* canvas = surface->getCanvas();
  // Puts the surface's corner at pixel (0, 0): with surface_rect at (-20, -10), a source at (0, 0)
  // lands on pixel (20, 10).
  canvas->translate(-surface_rect.x(), -surface_rect.y());
  SkPaint paint;
  paint.setImageFilter(filter.makeWithLocalMatrix(local_matrix));
  canvas->drawImage(&source, at.x(), at.y(), SkSamplingOptions(), &paint);
  // The surface may be larger than the result, so only the result's part is taken, shifted by the
  // same offset as the canvas.
  return surface->makeImageSnapshot(result_rect.makeOffset(-surface_rect.x(), -surface_rect.y()));
}

sk_sp<SkImage> CutTransparentEdges(sk_sp<SkImage> image, SkIRect* rect) {
  SkPixmap pixels;
  // The scan reads pixels as 32-bit values in memory, so an image without such pixels comes back
  // whole, with `rect` unchanged.
  if (!image || !image->peekPixels(&pixels) || pixels.info().bytesPerPixel() != 4) return image;
  const SkIRect kept = OpaqueBounds(pixels);
  // An empty subset would give a null image, so a wholly transparent one stays as it is.
  if (kept.isEmpty() || kept == image->bounds()) return image;
  *rect = kept.makeOffset(rect->x(), rect->y());
  return image->makeSubset(kept);
}

FilteredPassCache::FilteredPassCache() = default;
FilteredPassCache::~FilteredPassCache() = default;

// static
FilteredPassCache::Need FilteredPassCache::NeedFor(const AggregatedRenderPassDrawQuad& quad,
                                                   const SkImageFilter& filter,
                                                   const SkIRect& visible) {
  const SkMatrix local_matrix = FilterLocalMatrix(quad);
  const SkIRect reach = filter.filterBounds(RectToSkIRect(quad.rect), local_matrix,
                                            SkImageFilter::kForward_MapDirection);
  SkIRect bounds = reach;
  // A failed intersect leaves `bounds` as it was, so the empty rect has to be returned explicitly.
  if (!bounds.intersect(visible)) return {SkIRect::MakeEmpty(), 0};
  // The filter's inputs are computed where they reach what is shown, on a surface that holds
  // the content they read: a shadow or an offset far from its content makes either span all
  // between. That work is paid for too.
  SkIRect read = filter.filterBounds(bounds, local_matrix, SkImageFilter::kReverse_MapDirection);
  if (!read.intersect(reach)) read = SkIRect::MakeEmpty();
  const gfx::Rect surface = SkiaHelper::FilterSurfaceRect(
      quad.rect, gfx::Rect(bounds.x(), bounds.y(), bounds.width(), bounds.height()), filter,
      local_matrix);
  // The output is counted once, plus the larger of input and surface: for areas of 10000, 14400
  // and 12100 the cost is 24400.
  return {bounds, Area(bounds) + std::max(Area(read), Area(RectToSkIRect(surface)))};
}

const FilteredPassCache::Entry* FilteredPassCache::Find(const AggregatedRenderPassDrawQuad& quad,
                                                        const SkIRect& bounds) const {
  // An entry may hold a null image, which tells that filtering these bounds already failed. The
  // pointer lasts only until the next Keep or Clear.
  auto it = entries_.find(quad.render_pass_id);
  if (it == entries_.end()) return nullptr;
  const Entry& kept = it->second;
  const bool same_placement = kept.quad_rect == quad.rect &&
                              kept.filters_scale == quad.filters_scale &&
                              kept.filters_origin == quad.filters_origin;
  // Bounds from (0, 0) to (200, 200) serve a request inside them, but not one reaching 210. Empty
  // bounds are contained in nothing.
  return same_placement && kept.bounds.contains(bounds) ? &kept : nullptr;
}

const FilteredPassCache::Entry& FilteredPassCache::Keep(const AggregatedRenderPassDrawQuad& quad,
                                                        const SkIRect& bounds, sk_sp<SkImage> image,
                                                        const SkIRect& image_rect) {
  // `bounds` stays the full computed part even when the image was trimmed, so Find still matches
  // requests that reach into the transparent edges.
  Entry entry{quad.rect, quad.filters_scale, quad.filters_origin,
              bounds,    std::move(image),   image_rect};
  return entries_.insert_or_assign(quad.render_pass_id, std::move(entry)).first->second;
}

}  // namespace loom
