/*
 * Draws a quad that shows another render pass's bitmap, with that pass's filters, an optional mask
 * and a filter on the backdrop under the quad. DrawRenderPassQuad picks the image, through
 * FilterPassForQuad's cache when the pass has filters, then paints the shader from
 * GetBackdropFilterShader and the content over it. Both filter paths charge their pixels to one
 * budget, and when it is spent the quad or its backdrop filter is dropped while the frame goes on.
 * The backdrop is read from the current canvas, so what lies below the quad must already be drawn.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "loom/service/display/renderer/backdrop_clipping_offset.h"
#include "loom/service/display/renderer/filtered_pass_cache.h"
#include "loom/service/display/renderer/skia_helper.h"
#include "loom/service/display/resources/display_resource_provider_software.h"
#include "loom/service/display/software/software_renderer.h"
#include "loom/service/display/software/software_renderer_util.h"
#include "platform/cc/base/math_util.h"
#include "platform/cc/paint/paint_filter.h"
#include "platform/cc/paint/render_surface_filters.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/scaled_geometry.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gfx/skia_conversions.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_image_filters.h"
#include "platform/skia/sk_mask_filter.h"
#include "platform/skia/sk_shader.h"
#include "platform/skia/sk_tile_mode.h"

namespace loom {

namespace {

// The Skia filter `filters` build for an input of `size`; null when they build none.
sk_sp<SkImageFilter> BuildSkFilter(const cc::FilterOperations& filters, const gfx::SizeF& size,
                                   const gfx::Vector2dF& offset = gfx::Vector2dF()) {
  const sk_sp<cc::PaintFilter> filter =
      cc::RenderSurfaceFilters::BuildImageFilter(filters, size, offset);
  return filter ? filter->cached_sk_filter() : nullptr;
}

SkIRect ToSkIRect(const gfx::Rect& rect) {
  return SkIRect::MakeXYWH(rect.x(), rect.y(), rect.width(), rect.height());
}

// A bitmap of the size, empty when it cannot be allocated.
SkBitmap TryAllocate(int width, int height) {
  SkBitmap bitmap;
  // A reset bitmap answers true to drawsNothing(), which is how the callers notice the failure. A
  // zero width or height is noticed the same way.
  if (!bitmap.tryAllocPixels(SkImageInfo::MakeN32Premul(width, height))) bitmap.reset();
  return bitmap;
}

}  // namespace

void SoftwareRenderer::DrawRenderPassQuad(const AggregatedRenderPassDrawQuad* quad) {
  // Without a bitmap for the pass there is nothing to sample, and the quad's backdrop filter is
  // left out too.
  const SkBitmap* source_bitmap = RenderPassBitmap(quad->render_pass_id);
  if (!source_bitmap) return;

  // dest_rect is where the whole content maps to, dest_visible_rect the part that gets painted,
  // both in the quad's vertex space. A quad (0, 0, 10, 10) with visible rect (0, 0, 5, 10) paints
  // its left half, while the content is still stretched over the full square.
  SkRect dest_rect = QuadVertexSkRect();
  SkRect dest_visible_rect =
      ScaleProportional(gfx::RectF(quad->rect), gfx::RectF(quad->visible_rect));
  SkRect content_rect = gfx::RectFToSkRect(quad->tex_coord_rect);
  // The backdrop is filtered under the whole quad, wherever the filtered content lies.
  const SkRect backdrop_rect = dest_visible_rect;

  sk_sp<SkImage> filter_image;
  if (const cc::FilterOperations* filters = FiltersForPass(quad->render_pass_id)) {
    const sk_sp<SkImageFilter> filter =
        BuildSkFilter(*filters, gfx::SizeF(source_bitmap->width(), source_bitmap->height()));
    if (filter) {
      const FilteredPassCache::Entry* filtered =
          FilterPassForQuad(quad, *filter, *source_bitmap);
      // Null means that nothing of the result can be seen or that the budget is spent, so the
      // whole quad is dropped. An entry that holds no image goes on with the pass's plain pixels.
      if (!filtered) return;
      filter_image = filtered->image;
      if (filter_image) {
        // A filter can grow or move the content, so the result's own rect replaces both
        // destination rects. For a quad (0, 0, 10, 10) and a result (-5, -5, 20, 20), the draw
        // starts half a quad up and left and is twice the quad's size.
        const SkIRect& result_rect = filtered->image_rect;
        dest_rect = ScaleProportional(gfx::RectF(quad->rect),
                                      gfx::RectF(result_rect.x(), result_rect.y(),
                                                 result_rect.width(), result_rect.height()));
        dest_visible_rect = dest_rect;
        content_rect = SkRect::MakeWH(result_rect.width(), result_rect.height());
      }
    }
  }

  const sk_sp<SkImage> content = filter_image ? filter_image : ImageOverPixels(*source_bitmap);
  if (!content) return;
  // The matrix takes content pixels to vertex space. Clamping repeats the edge pixels, so smooth
  // sampling does not mix in transparency at the border.
  sk_sp<SkShader> shader =
      content->makeShader(SkTileMode::kClamp, SkTileMode::kClamp, current_sampling_,
                          SkMatrix::RectToRect(content_rect, dest_rect));

  // Declared outside the block that takes the lock, because it must be held until the draw has
  // been flushed.
  std::optional<DisplayResourceProviderSoftware::ScopedReadLockSkImage> mask_lock;
  if (quad->mask_resource_id()) {
    mask_lock.emplace(resource_provider(), quad->mask_resource_id(), kPremul_SkAlphaType);
    if (!mask_lock->sk_image()) return;
    const SkRect mask_rect = gfx::RectFToSkRect(gfx::ScaleRect(
        quad->mask_uv_rect, quad->mask_texture_size.width(), quad->mask_texture_size.height()));
    // The mask is stretched over dest_rect, which for a filtered pass is the filter's result and
    // not the quad.
    current_paint_.setMaskFilter(SkShaderMaskFilter::Make(
        mask_lock->sk_image()->makeShader(SkTileMode::kClamp, SkTileMode::kClamp, current_sampling_,
                                          SkMatrix::RectToRect(mask_rect, dest_rect))));
  }

  // The backdrop is painted first so that the content blends over it. It shares the content's mask
  // but not its paint: the quad's opacity is already in the shader.
  if (sk_sp<SkShader> backdrop = GetBackdropFilterShader(quad, SkTileMode::kClamp)) {
    SkPaint backdrop_paint;
    backdrop_paint.setShader(std::move(backdrop));
    backdrop_paint.setMaskFilter(current_paint_.refMaskFilter());
    current_canvas_->drawRect(backdrop_rect, backdrop_paint);
  }

  current_paint_.setShader(std::move(shader));
  current_canvas_->drawRect(dest_visible_rect, current_paint_);
  // The mask resource's pixels may go when its lock does: the draw reading them is done first.
  if (mask_lock) current_canvas_->flushDraws();
  // The shader may read the pass's pixels in place and the mask the locked resource: neither
  // outlives this draw.
  current_paint_.setShader(nullptr);
  current_paint_.setMaskFilter(nullptr);
}

// Works out which part of the filter's output the canvas clip can show, then asks the cache before
// spending, so a hit costs no budget. Find and Keep both use the uncut need.bounds; image_rect may
// shrink when transparent edges are cut, so the entry carries it for placing the image.
const FilteredPassCache::Entry* SoftwareRenderer::FilterPassForQuad(
    const AggregatedRenderPassDrawQuad* quad, const SkImageFilter& filter, const SkBitmap& source) {
  const SkIRect clip = current_canvas_->getDeviceClipBounds();
  const FilteredPassCache::Need need = FilteredPassCache::NeedFor(
      *quad, filter,
      VisibleQuadRect(current_frame().window_matrix * current_frame().projection_matrix *
                          quad->shared_quad_state->quad_to_target_transform,
                      gfx::Rect(clip.x(), clip.y(), clip.width(), clip.height())));
  if (need.bounds.isEmpty()) return nullptr;
  if (const FilteredPassCache::Entry* kept = filtered_passes_.Find(*quad, need.bounds)) {
    return kept;
  }
  // Charged before any filtering is done. A refusal keeps nothing in the cache.
  if (!SpendFilterPixels(quad->render_pass_id, need.pixels)) return nullptr;
  const sk_sp<SkImage> image = ImageOverPixels(source);
  SkIRect image_rect = need.bounds;
  sk_sp<SkImage> filtered = CutTransparentEdges(
      image ? FilterPassImage(filter, FilterLocalMatrix(*quad), quad->rect.origin(), *image,
                              need.bounds)
            : nullptr,
      &image_rect);
  return &filtered_passes_.Keep(*quad, need.bounds, std::move(filtered), image_rect);
}

bool SoftwareRenderer::ShouldApplyBackdropFilters(const cc::FilterOperations* backdrop_filters,
                                                  const AggregatedRenderPassDrawQuad* quad) const {
  // A NaN opacity is not 0.
  return backdrop_filters && !backdrop_filters->IsEmpty() &&
         !(quad->shared_quad_state->opacity == 0.0f);
}

// The filter's result is painted back onto this same canvas, so it works from a copy. An empty
// rect, a failed allocation and a failed read all give an empty bitmap.
SkBitmap SoftwareRenderer::GetBackdropBitmap(const gfx::Rect& bounding_rect) const {
  SkBitmap bitmap = TryAllocate(bounding_rect.width(), bounding_rect.height());
  if (bitmap.drawsNothing() ||
      !current_canvas_->readPixels(bitmap, bounding_rect.x(), bounding_rect.y())) {
    bitmap.reset();
  }
  return bitmap;
}

// Returns the window rect to read back. unclipped_rect is the quad's box before the cut to the
// pass's output: a 20 by 20 quad at x 10 in a 20 by 20 output gives (10, 0, 20, 20) unclipped and
// (10, 0, 10, 20) returned.
gfx::Rect SoftwareRenderer::GetBackdropBoundingBoxForRenderPassQuad(
    const AggregatedRenderPassDrawQuad* quad, const std::optional<gfx::RRectF>& bounds_input,
    const gfx::Transform& contents_device_transform,
    gfx::Transform* backdrop_filter_bounds_transform,
    std::optional<gfx::RRectF>* backdrop_filter_bounds, gfx::Rect* unclipped_rect) const {
  backdrop_filter_bounds->reset();
  gfx::RRectF scaled_bounds;
  // Bounds that are absent or cannot be scaled leave the output unset, which the caller takes as
  // no limit.
  if (bounds_input && GetScaledRRectF(quad->rect, *bounds_input, &scaled_bounds)) {
    *backdrop_filter_bounds = scaled_bounds;
  }
  *unclipped_rect = gfx::ToEnclosingRect(
      cc::MathUtil::MapClippedRect(contents_device_transform, QuadVertexRect()));
  const gfx::Rect backdrop_rect = gfx::IntersectRects(
      *unclipped_rect, MoveFromDrawToWindowSpace(current_frame().current_render_pass->output_rect));
  *backdrop_filter_bounds_transform = contents_device_transform;
  // Applied after the mapping to the window, so the bounds end up in pixels of the backdrop
  // bitmap, whose corner is (0, 0).
  backdrop_filter_bounds_transform->PostTranslate(-backdrop_rect.x(), -backdrop_rect.y());
  return backdrop_rect;
}

// Returns the filtered backdrop as a shader in the quad's vertex space. Null, from whichever step
// gives up, makes the caller draw the content alone.
sk_sp<SkShader> SoftwareRenderer::GetBackdropFilterShader(const AggregatedRenderPassDrawQuad* quad,
                                                          SkTileMode tile_mode) {
  const cc::FilterOperations* backdrop_filters = BackdropFiltersForPass(quad->render_pass_id);
  if (!ShouldApplyBackdropFilters(backdrop_filters, quad)) return nullptr;

  std::optional<gfx::RRectF> bounds_input = BackdropFilterBoundsForPass(quad->render_pass_id);
  if (bounds_input) bounds_input->Scale(quad->filters_scale.x(), quad->filters_scale.y());

  gfx::Transform quad_rect_matrix;
  QuadRectTransform(&quad_rect_matrix, quad->shared_quad_state->quad_to_target_transform,
                    gfx::RectF(quad->rect));
  gfx::Transform contents_device_transform =
      current_frame().window_matrix * current_frame().projection_matrix * quad_rect_matrix;
  contents_device_transform.FlattenTo2d();

  gfx::Transform bounds_transform;
  std::optional<gfx::RRectF> bounds;
  gfx::Rect unclipped_rect;
  const gfx::Rect backdrop_rect = GetBackdropBoundingBoxForRenderPassQuad(
      quad, bounds_input, contents_device_transform, &bounds_transform, &bounds, &unclipped_rect);

  gfx::Transform inverse;
  // A transform that squashes the quad to a line has no inverse, and its backdrop is not filtered.
  if (!contents_device_transform.GetInverse(&inverse)) return nullptr;
  // For a bitmap pixel the shift to its window position comes first, then the way back from the
  // window to vertex space.
  SkMatrix backdrop_transform = gfx::TransformToFlattenedSkMatrix(inverse);
  backdrop_transform.preTranslate(backdrop_rect.x(), backdrop_rect.y());

  // Every backdrop read, copy and filter of the frame is paid from one budget; past it the
  // backdrop filter is skipped.
  if (!SpendFilterPixels(quad->render_pass_id, backdrop_rect.size().GetArea())) return nullptr;
  SkBitmap backdrop_bitmap = GetBackdropBitmap(backdrop_rect);
  if (backdrop_bitmap.drawsNothing()) return nullptr;
  gfx::Vector2d clip_offset;
  // With bounds, the filter is given just the box around them, so a blur draws in no colour from
  // beyond that box. clip_offset remembers where the crop was taken.
  if (bounds) {
    gfx::Rect clip_rect =
        gfx::ToEnclosingRect(cc::MathUtil::MapClippedRect(bounds_transform, bounds->rect()));
    clip_rect.Intersect(gfx::Rect(backdrop_bitmap.width(), backdrop_bitmap.height()));
    if (clip_rect.IsEmpty()) return nullptr;
    // The subset reads the backdrop's pixels in place: copy them out before letting go.
    const sk_sp<SkImage> backdrop_image = ImageOverPixels(backdrop_bitmap);
    const sk_sp<SkImage> subset =
        backdrop_image ? backdrop_image->makeSubset(ToSkIRect(clip_rect)) : nullptr;
    SkBitmap cropped = TryAllocate(clip_rect.width(), clip_rect.height());
    if (cropped.drawsNothing() || !subset || !subset->readPixels(cropped.pixmap(), 0, 0)) {
      return nullptr;
    }
    backdrop_bitmap = std::move(cropped);
    clip_offset = clip_rect.OffsetFromOrigin();
  }

  // Tells the filter how the output's edges cut the quad; a zoom, whose lens has a position,
  // depends on it.
  const gfx::Vector2dF clipping_offset = BackdropClippingOffset(unclipped_rect, backdrop_rect);
  const sk_sp<SkImageFilter> filter =
      BuildSkFilter(*backdrop_filters,
                    gfx::SizeF(backdrop_bitmap.width(), backdrop_bitmap.height()), clipping_offset);
  if (!filter) return nullptr;
  // Only the part that lands on the backdrop is used: the filter's reach beyond it is not
  // computed.
  const SkIRect reach = filter->filterBounds(ToSkIRect(quad->rect), FilterLocalMatrix(*quad),
                                             SkImageFilter::kForward_MapDirection);
  // Capped at the backdrop's size, and compared in 64 bits because a filter's reach can be wider
  // than 32 bits hold.
  const SkIRect result_rect = SkIRect::MakeXYWH(
      quad->rect.x(), quad->rect.y(),
      static_cast<int32_t>(std::min<int64_t>(reach.width64(), backdrop_rect.width())),
      static_cast<int32_t>(std::min<int64_t>(reach.height64(), backdrop_rect.height())));
  if (result_rect.isEmpty()) return nullptr;
  const sk_sp<SkImage> to_filter = ImageOverPixels(backdrop_bitmap);
  const sk_sp<SkImage> filtered =
      to_filter ? FilterPassImage(*filter, FilterLocalMatrix(*quad), quad->rect.origin(),
                                  *to_filter, result_rect)
                : nullptr;
  if (!filtered) return nullptr;

  // As large as the whole backdrop, even if only a crop was filtered, so that its pixels line up
  // with backdrop_transform.
  SkBitmap bitmap = TryAllocate(backdrop_rect.width(), backdrop_rect.height());
  if (bitmap.drawsNothing()) return nullptr;
  SkCanvas canvas(bitmap);
  if (bounds) {
    // The clip keeps the shape it had under this matrix; after the reset the image itself is drawn
    // in plain bitmap pixels.
    canvas.setMatrix(gfx::TransformToFlattenedSkMatrix(bounds_transform));
    canvas.clipRRect(gfx::RRectFToSkRRect(*bounds), SkClipOp::kIntersect, /*anti_alias=*/true);
    canvas.resetMatrix();
  }
  SkPaint paint;
  const float opacity = quad->shared_quad_state->opacity;
  // Fading here lets the unfiltered backdrop show through a translucent pass. A NaN opacity fails
  // the comparison and is not faded.
  if (opacity < 1.0f) paint.setImageFilter(SkiaHelper::BuildOpacityFilter(opacity));
  const SkRect source = SkRect::MakeWH(std::min(bitmap.width(), filtered->width()),
                                       std::min(bitmap.height(), filtered->height()));
  canvas.drawImageRect(filtered, source, source.makeOffset(clip_offset.x(), clip_offset.y()),
                       SkSamplingOptions(), &paint, SkCanvas::kStrict_SrcRectConstraint);
  // An immutable bitmap lets asImage() share the pixels where it would otherwise copy them.
  bitmap.setImmutable();
  return bitmap.asImage()->makeShader(tile_mode, tile_mode, SkSamplingOptions(),
                                      backdrop_transform);
}

}  // namespace loom
