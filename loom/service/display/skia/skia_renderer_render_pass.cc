/*
 * Draws a quad that shows the output of another render pass, together with that pass's filters,
 * backdrop filters and mask. DrawRenderPassQuad has CalculateRPDQParams gather the effects into a
 * DrawRPDQParams, then draws either the pass's single quad in its place or the pass's backing,
 * swapping in a cached filtered image when the filter is more than a colour filter. The Prepare
 * methods turn the gathered effects into paint settings, canvas clips and layers. DrawQuadParams
 * is changed along the way, so later steps depend on earlier ones, and filter work is charged to a
 * budget before it is done.
 */
#include <memory>
#include <utility>

#include "loom/service/display/renderer/backdrop_clipping_offset.h"
#include "loom/service/display/renderer/filtered_pass_cache.h"
#include "loom/service/display/skia/skia_output_surface.h"
#include "loom/service/display/skia/skia_renderer.h"
#include "loom/service/display/skia/skia_renderer_draw_quad_params.h"
#include "loom/service/display/skia/skia_renderer_image_batch.h"
#include "loom/service/display/skia/skia_renderer_rpdq_params.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/cc/base/math_util.h"
#include "platform/cc/paint/render_surface_filters.h"
#include "platform/frame/quads/draw_quad_kinds.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gfx/skia_conversions.h"
#include "platform/skia/sk_image_filters.h"
#include "platform/skia/sk_image_generator.h"

namespace loom {
namespace {

using Material = DrawQuad::Material;

// The flag lives on two quad types, so the material is checked before each downcast. Other
// materials count as not nearest neighbour.
bool IsNearestNeighborQuad(const DrawQuad& quad) {
  if (quad.material == Material::kTiledContent) {
    return static_cast<const TileDrawQuad&>(quad).nearest_neighbor;
  }
  if (quad.material == Material::kTextureContent) {
    return static_cast<const TextureDrawQuad&>(quad).nearest_neighbor;
  }
  return false;
}

// One corner below full opacity is enough: {1, 1, 0.5, 1} gives true, {1, 1, 1, 1} gives false.
bool HasPartialVertexOpacity(const DrawQuad& quad) {
  if (quad.material != Material::kTextureContent) return false;
  for (float opacity : static_cast<const TextureDrawQuad&>(quad).vertex_opacity) {
    if (opacity < 1.0f) return true;
  }
  return false;
}

// A null paint filter passes through as null, so callers test the result once instead of testing
// both filters.
sk_sp<SkImageFilter> SkFilterOf(const sk_sp<cc::PaintFilter>& filter) {
  return filter ? filter->cached_sk_filter() : nullptr;
}

// Radii are scaled per axis, so a round corner may become elliptical: radius 5 under a scale of
// (2, 1) becomes 10 by 5.
SkRRect ScaleRRect(const gfx::RRectF& bounds, const gfx::Vector2dF& scale) {
  SkRRect scaled = gfx::RRectFToSkRRect(bounds);
  SkVector radii[4];
  for (int i = 0; i < 4; ++i) {
    const SkVector r = scaled.radii(static_cast<SkRRect::Corner>(i));
    radii[i] = {r.fX * scale.x(), r.fY * scale.y()};
  }
  // This refers into `scaled` itself. The new rectangle is built as an argument, before
  // setRectRadii overwrites the old one.
  const SkRect& rect = scaled.rect();
  scaled.setRectRadii(SkRect::MakeLTRB(rect.fLeft * scale.x(), rect.fTop * scale.y(),
                                       rect.fRight * scale.x(), rect.fBottom * scale.y()),
                      radii);
  return scaled;
}

// The points are joined in the order given and closed back to the first, so they must run around
// the region's outline.
SkPath DrawRegionPath(const std::array<SkPoint, 4>& points) {
  SkPath path;
  path.addPoly(points.data(), 4, /*close=*/true);
  return path;
}

// Whether the bypassed quad reaches outside the visible part of the pass quad it replaces.
bool BypassNeedsClip(const SkiaRenderer::DrawRPDQParams& rpdq_params,
                     const SkiaRenderer::DrawQuadParams& params) {
  if (!rpdq_params.bypass_geometry) return false;
  // With a bypass, the visible rect is in the space of the bypassed quad, and this transform takes
  // it into the space of the pass quad. A quad mapped to 30..70 inside a pass quad visible over
  // 0..50 reaches out and needs the clip.
  const SkRect mapped =
      rpdq_params.bypass_geometry->transform.mapRect(gfx::RectFToSkRect(params.visible_rect));
  return !rpdq_params.bypass_geometry->visible_rect.Contains(gfx::SkRectToRectF(mapped));
}

// A pass's filtered content, made from the pass's pixels the first time it is drawn.
class FilteredImageGenerator : public SkImageGenerator {
 public:
  // The image has the size of `bounds` but not its origin, so whoever draws it must place it at
  // the bounds' top left, as DrawRenderPassQuad does with the entry's image_rect.
  FilteredImageGenerator(sk_sp<SkImageFilter> filter, const SkMatrix& local_matrix,
                         const gfx::Point& at, sk_sp<SkImage> pass_image, const SkIRect& bounds)
      : SkImageGenerator(SkImageInfo::MakeN32Premul(bounds.width(), bounds.height())),
        filter_(std::move(filter)),
        local_matrix_(local_matrix),
        at_(at),
        pass_image_(std::move(pass_image)),
        bounds_(bounds) {}

 protected:
  // The filter runs here, when the pixels are asked for, and not at construction. A filter that
  // gives no image is reported as failure.
  bool onGetPixels(const SkImageInfo& info, void* pixels, size_t row_bytes) override {
    const sk_sp<SkImage> filtered =
        FilterPassImage(*filter_, local_matrix_, at_, *pass_image_, bounds_);
    return filtered && filtered->readPixels(info, pixels, row_bytes, 0, 0);
  }

 private:
  // The filter and the pass image are held by reference count, because the generator is kept in
  // the cache beyond the call that made it.
  const sk_sp<SkImageFilter> filter_;
  const SkMatrix local_matrix_;
  const gfx::Point at_;
  const sk_sp<SkImage> pass_image_;
  const SkIRect bounds_;
};

}  // namespace

// Returns the pass's single quad if it can stand in for the pass, otherwise null. The pointer
// belongs to the pass's quad list and must not outlive it.
const DrawQuad* SkiaRenderer::CanPassBeDrawnDirectly(const AggregatedRenderPass* pass) {
  if (settings_->disable_render_pass_bypassing) return nullptr;
  // Mipmaps are built from a texture, so a pass that asks for them needs a backing even if it
  // holds one quad.
  if (pass->quad_list.size() != 1 || pass->generate_mipmap) return nullptr;
  const DrawQuad* quad = pass->quad_list.front();
  switch (quad->material) {
    case Material::kDebugBorder:
    case Material::kPictureContent:
    case Material::kAggregatedRenderPass:
      return nullptr;
    case Material::kTiledContent:
      if (is_using_raw_draw_) return nullptr;
      break;
    default:
      break;
  }
  if (IsNearestNeighborQuad(*quad) || HasPartialVertexOpacity(*quad)) return nullptr;
  // A transform that flattens to a singular matrix, such as one scaling x by 0, offers no way back
  // from the pass's space into the quad's.
  SkMatrix inverse;
  if (!gfx::TransformToFlattenedSkMatrix(quad->shared_quad_state->quad_to_target_transform)
           .invert(&inverse)) {
    return nullptr;
  }
  // Modes up to kLastCoeffMode (kScreen) can be written as source and destination coefficients.
  // Later ones, such as kOverlay, are refused.
  if (quad->shared_quad_state->blend_mode > SkBlendMode::kLastCoeffMode) return nullptr;
  if (ShouldApplyRoundedCorner(quad)) return nullptr;
  // Drawn in the pass's place, the quad would be filtered anew for each quad showing the pass.
  if (IsFilteredPassShownRepeatedly(pass->id)) return nullptr;
  // Drawn in the pass's place, the quad would lose the clip it has inside the pass.
  if (const std::optional<gfx::Rect>& clip = quad->shared_quad_state->clip_rect) {
    // The clip matters only if it cuts something: a quad covering 0..10 in the pass is accepted
    // under a clip of 0..10, but one covering 0..12 is not.
    const SkRect in_pass =
        gfx::TransformToFlattenedSkMatrix(quad->shared_quad_state->quad_to_target_transform)
            .mapRect(gfx::RectFToSkRect(gfx::RectF(quad->visible_rect)));
    if (!gfx::RectF(*clip).Contains(gfx::SkRectToRectF(in_pass))) return nullptr;
  }
  return quad;
}

// Three ways lead out of here: the bypass quad is drawn in the pass's place, the pass's image
// joins the batch, or the image is drawn alone because effects or a colour conversion need a paint
// of their own.
void SkiaRenderer::DrawRenderPassQuad(const AggregatedRenderPassDrawQuad* quad,
                                      DrawQuadParams* params) {
  TRACE_EVENT0("loom", "SkiaRenderer::DrawRenderPassQuad");
  // Must come before the bypass is worked out, since CalculateBypassParams takes these parameters
  // and may change both structures.
  DrawRPDQParams rpdq_params = CalculateRPDQParams(quad, params);
  // Empty bounds mean that the clip leaves nothing of the filtered quad, so no budget is spent and
  // no image is made.
  if (rpdq_params.filter_bounds.IsEmpty()) return;

  auto bypass = render_pass_bypass_quads().find(quad->render_pass_id);
  if (bypass != render_pass_bypass_quads().end()) {
    switch (CalculateBypassParams(*settings_, *bypass->second, &rpdq_params, params)) {
      case BypassMode::kDrawBypassQuad:
        // The quad is filtered as it is drawn: that is paid for like a filtered pass.
        if (rpdq_params.unplaced_image_filter && !rpdq_params.color_filter) {
          // Pure colour filters never get here and are not charged. For the rest, an empty need or
          // a spent budget drops the quad altogether.
          const FilteredPassCache::Need need =
              FilterNeedOfQuad(*quad, *rpdq_params.unplaced_image_filter);
          if (need.bounds.isEmpty() || !SpendFilterPixels(quad->render_pass_id, need.pixels))
            return;
        }
        DrawQuadInternal(bypass->second, &rpdq_params, params);
        return;
      case BypassMode::kDrawTransparentQuad:
        // Batched quads come earlier in drawing order, so they have to reach the canvas before
        // this immediate draw.
        if (!batch_->empty()) FlushBatchedQuads();
        DrawColoredQuad(SkColors::kTransparent, &rpdq_params, params);
        return;
      case BypassMode::kSkip:
        return;
    }
  }

  // A pass too large for a backing is not drawn, and neither is the quad that shows it.
  auto it = render_pass_backings_.find(quad->render_pass_id);
  if (it == render_pass_backings_.end()) return;
  const RenderPassBacking& backing = it->second;
  sk_sp<SkImage> image = skia_output_surface_->MakePromiseSkImageFromRenderPass(
      quad->render_pass_id, backing.size, backing.format, backing.generate_mipmap,
      ToSkColorSpace(backing.color_space), backing.mailbox);
  if (!image) return;
  if (backing.generate_mipmap) {
    params->sampling = SkSamplingOptions(SkFilterMode::kLinear, SkMipmapMode::kLinear);
  }
  // Cuts the texture rect in the same proportion as the quad: for texture 0..100 on a quad of
  // 0..50, a visible 10..30 gives 20..60.
  params->vis_tex_coords = cc::MathUtil::ScaleRectProportional(
      quad->tex_coord_rect, gfx::RectF(quad->rect), params->visible_rect);
  if (rpdq_params.unplaced_image_filter && !rpdq_params.color_filter) {
    // The filtered content, made once for every quad that shows it, is drawn in place of the
    // pass and its filter.
    const FilteredPassCache::Entry* filtered =
        FilterPassForQuad(quad, rpdq_params.unplaced_image_filter, std::move(image));
    // No entry means nothing is visible or the budget is spent. The quad is then left out, not
    // shown unfiltered.
    if (!filtered || !filtered->image) return;
    image = filtered->image;
    const SkIRect& bounds = filtered->image_rect;
    const gfx::RectF result_rect(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    // Filtered content can reach past the quad, so the visible rect is replaced here rather than
    // narrowed. The cached image may also cover more than this quad needs, hence the cut to
    // filter_bounds.
    params->visible_rect = gfx::IntersectRects(result_rect, gfx::RectF(rpdq_params.filter_bounds));
    if (params->visible_rect.IsEmpty()) return;
    // The filtered image is sampled one to one. With image_rect at (-6, -6) and a visible rect at
    // (20, 20), sampling starts at texel (26, 26).
    params->vis_tex_coords = params->visible_rect - result_rect.OffsetFromOrigin();
    // The image already contains the filter. Leaving either pointer set would filter it a second
    // time and keep the quad out of the batch.
    rpdq_params.image_filter = nullptr;
    rpdq_params.unplaced_image_filter = nullptr;
  }
  // Taken after the possible swap, so that the bounds fit whichever image is drawn.
  const gfx::RectF valid_texel_bounds(0, 0, image->width(), image->height());
  // The pass drew in its own space; its target may be in another.
  sk_sp<SkColorFilter> conversion =
      ConversionIntoCurrentPass(backing.color_space, false, ResourceId());
  if (!rpdq_params.HasLayerEffects() && !conversion) {
    AddQuadToBatch(image.get(), valid_texel_bounds, params);
    return;
  }
  // Keeps the drawing order: what is waiting in the batch belongs beneath this quad.
  if (!batch_->empty()) FlushBatchedQuads();
  // Compose runs its second argument first, so colours are converted into the current pass's space
  // before the content colour filter sees them.
  SkPaint paint = MakeSkiaQuadPaint(
      *params, SkColorFilters::Compose(GetContentColorFilter(), std::move(conversion)));
  DrawSingleImage(image.get(), valid_texel_bounds, &rpdq_params, &paint, params);
}

// The cache is searched before the budget is charged, so a quad that finds a kept image costs
// nothing more. A returned entry belongs to the cache; null tells the caller not to draw.
const FilteredPassCache::Entry* SkiaRenderer::FilterPassForQuad(
    const AggregatedRenderPassDrawQuad* quad, const sk_sp<SkImageFilter>& filter,
    sk_sp<SkImage> pass_image) {
  const FilteredPassCache::Need need = FilterNeedOfQuad(*quad, *filter);
  if (need.bounds.isEmpty()) return nullptr;
  if (const FilteredPassCache::Entry* kept = filtered_passes_.Find(*quad, need.bounds)) {
    return kept;
  }
  if (!SpendFilterPixels(quad->render_pass_id, need.pixels)) return nullptr;
  // Made where the pass's pixels are, when the first quad showing it is drawn.
  return &filtered_passes_.Keep(*quad, need.bounds,
                                SkImage::MakeFromGenerator(std::make_unique<FilteredImageGenerator>(
                                    filter, FilterLocalMatrix(*quad), quad->rect.origin(),
                                    std::move(pass_image), need.bounds)),
                                need.bounds);
}

// Without a clip of its own, the quad is limited by the current draw rect. CalculateRPDQParams
// makes the same choice, and the two should stay in step so that the image covers the bounds drawn
// from it.
FilteredPassCache::Need SkiaRenderer::FilterNeedOfQuad(const AggregatedRenderPassDrawQuad& quad,
                                                       const SkImageFilter& filter) const {
  const SharedQuadState& sqs = *quad.shared_quad_state;
  return FilteredPassCache::NeedFor(
      quad, filter,
      VisibleQuadRect(sqs.quad_to_target_transform,
                      sqs.clip_rect ? *sqs.clip_rect : current_draw_rect()));
}

// Collects the mask first, because it applies even when the pass has no filters, then the filter
// and the backdrop filter. Early returns leave the remaining fields at their defaults, which the
// callers read as "no such effect".
SkiaRenderer::DrawRPDQParams SkiaRenderer::CalculateRPDQParams(
    const AggregatedRenderPassDrawQuad* quad, const DrawQuadParams* params) {
  DrawRPDQParams rpdq;
  rpdq.filter_bounds = gfx::ToEnclosingRect(params->visible_rect);

  const LockedImage mask =
      LockResourceImage(quad->mask_resource_id(), /*maybe_concurrent_reads=*/false,
                        kPremul_SkAlphaType, kTopLeft_GrSurfaceOrigin, std::nullopt, false);
  if (mask.image) {
    // The UV rect is a fraction of the mask texture and is turned into texels here: (0, 0, 0.5, 1)
    // on a 40 x 20 texture becomes (0, 0, 20, 20).
    gfx::RectF mask_rect = quad->mask_uv_rect;
    mask_rect.Scale(quad->mask_texture_size.width(), quad->mask_texture_size.height());
    // Mapped onto the whole quad, so that clipping the quad does not move the mask.
    const SkMatrix local =
        SkMatrix::RectToRect(gfx::RectFToSkRect(mask_rect), gfx::RectToSkRect(quad->rect));
    rpdq.mask_shader = mask.image->makeShader(
        SkTileMode::kClamp, SkTileMode::kClamp,
        SkSamplingOptions(SkFilterMode::kLinear, SkMipmapMode::kNone), &local);
  }

  const cc::FilterOperations* filters = FiltersForPass(quad->render_pass_id);
  const cc::FilterOperations* backdrop_filters = BackdropFiltersForPass(quad->render_pass_id);
  if (!filters && !backdrop_filters) return rpdq;

  // Filter coordinates are scaled first and then moved to the origin: with origin x 5 and scale 2,
  // x = 10 lands at 25.
  SkMatrix local_matrix = SkMatrix::Translate(quad->filters_origin.x(), quad->filters_origin.y());
  local_matrix.preScale(quad->filters_scale.x(), quad->filters_scale.y());
  const gfx::Transform local_transform = gfx::SkMatrixToTransform(local_matrix);
  const gfx::SizeF filter_size(quad->rect.size());

  if (filters) {
    sk_sp<SkImageFilter> filter =
        SkFilterOf(cc::RenderSurfaceFilters::BuildImageFilter(*filters, filter_size));
    if (filter) {
      // Widens the bounds by the filter's reach, such as a blur's spread, before the clip cuts
      // them down again. In the other order, the spread would escape the clip.
      rpdq.filter_bounds = filters->MapRect(rpdq.filter_bounds, local_transform);
      const SharedQuadState& sqs = *quad->shared_quad_state;
      const gfx::Rect clip = sqs.clip_rect ? *sqs.clip_rect : current_draw_rect();
      gfx::Transform transform = sqs.quad_to_target_transform;
      transform.FlattenTo2d();
      gfx::Transform inverse;
      if (!transform.GetInverse(&inverse)) return rpdq;
      // Under perspective, mapping the clip back may not give usable bounds, so they stay uncut.
      if (!transform.HasPerspective()) {
        rpdq.filter_bounds.Intersect(gfx::ToEnclosingRect(inverse.MapRect(gfx::RectF(clip))));
      }
      if (rpdq.filter_bounds.IsEmpty()) return rpdq;
      rpdq.image_filter = filter->makeWithLocalMatrix(local_matrix);
      // Fills color_filter if the whole filter amounts to one. image_filter stays set as well,
      // which is why users of these parameters look at color_filter first.
      rpdq.image_filter->asAColorFilter(&rpdq.color_filter);
      // Kept without the local matrix, because the cached path hands the filter and its matrix
      // over separately. The move comes last, after the uses above.
      rpdq.unplaced_image_filter = std::move(filter);
    }
  }

  if (backdrop_filters) {
    const gfx::Rect device = gfx::ToEnclosingRect(
        cc::MathUtil::MapClippedRect(params->content_device_transform, gfx::RectF(quad->rect)));
    // Only the part of the backdrop inside the pass's output is filtered, and the budget is
    // charged for that area alone.
    gfx::Rect clipped = MoveFromDrawToWindowSpace(current_frame().current_render_pass->output_rect);
    clipped.Intersect(device);
    // The offset counts from the backdrop's top left, where the software renderer places the
    // filter; this one is placed at the quad's, which the frame may cut away.
    const gfx::Vector2dF offset =
        BackdropClippingOffset(device, clipped) +
        gfx::Vector2dF(static_cast<float>(clipped.x()) - static_cast<float>(device.x()),
                       static_cast<float>(clipped.y()) - static_cast<float>(device.y()));
    sk_sp<SkImageFilter> backdrop = SkFilterOf(cc::RenderSurfaceFilters::BuildImageFilter(
        *backdrop_filters, gfx::SizeF(clipped.size()), offset));
    // Each backdrop is a filtered copy of what lies behind the quad: past the frame's filter
    // budget, the quad is drawn without one.
    if (backdrop && SpendFilterPixels(quad->render_pass_id, clipped.size().GetArea()))
      rpdq.backdrop_filter = backdrop->makeWithLocalMatrix(local_matrix);
  }

  if (rpdq.backdrop_filter) {
    // Missing bounds and empty bounds differ: without bounds the backdrop filter is not confined
    // to a shape, while empty ones leave it nowhere to show, so it is dropped.
    const std::optional<gfx::RRectF> bounds = BackdropFilterBoundsForPass(quad->render_pass_id);
    if (bounds && bounds->IsEmpty()) {
      rpdq.backdrop_filter = nullptr;
    } else if (bounds) {
      rpdq.backdrop_filter_bounds = ScaleRRect(*bounds, quad->filters_scale);
      // The image filter works on the layer that also holds the backdrop, so the clip must leave
      // room for what it spreads from the backdrop bounds. `filters` is not null here, since
      // image_filter is set only when it exists.
      if (rpdq.image_filter) {
        rpdq.filter_bounds.Union(filters->MapRect(
            gfx::ToEnclosingRect(gfx::SkRectToRectF(rpdq.backdrop_filter_bounds->rect())),
            local_transform));
      }
    }
  }
  return rpdq;
}

// Opens a layer that carries the opacity, the filter and the backdrop, and changes `params` so
// that the quad drawn into it does not apply the same effects again.
void SkiaRenderer::PrepareCanvasForRPDQ(const DrawRPDQParams& rpdq_params, DrawQuadParams* params) {
  const bool anti_alias = params->aa_flags != SkCanvas::kNone_QuadAAFlags;
  current_canvas_->clipRect(gfx::RectToSkRect(rpdq_params.filter_bounds), anti_alias);

  // Must be made before the opacity is reset below, or the layer would lose it.
  SkPaint layer_paint = MakeSkiaQuadPaint(*params, nullptr);
  params->opacity = 1.0f;
  // With a backdrop, the quad keeps its blend mode and blends with the backdrop copy inside the
  // layer, which then goes down with kSrcOver. Without one, the layer blends and the quad is drawn
  // plainly into it.
  if (rpdq_params.backdrop_filter) {
    layer_paint.setBlendMode(SkBlendMode::kSrcOver);
  } else {
    params->blend_mode = SkBlendMode::kSrcOver;
  }
  if (rpdq_params.color_filter) {
    layer_paint.setColorFilter(rpdq_params.color_filter);
  } else if (rpdq_params.image_filter) {
    layer_paint.setImageFilter(rpdq_params.image_filter);
  }

  const DrawRPDQParams::BypassGeometry* bypass =
      rpdq_params.bypass_geometry ? &*rpdq_params.bypass_geometry : nullptr;
  sk_sp<SkImageFilter> backdrop = rpdq_params.backdrop_filter;
  bool clear_outside = params->draw_region.has_value();
  if (backdrop && rpdq_params.backdrop_filter_bounds &&
      !rpdq_params.backdrop_filter_bounds->isEmpty()) {
    const SkRRect& bounds = *rpdq_params.backdrop_filter_bounds;
    // For a bypassed quad, params->rect is in that quad's own space, while the backdrop bounds are
    // in the pass quad's.
    gfx::RectF quad_rect = bypass ? bypass->rect : params->rect;
    gfx::RectF crop_rect = gfx::SkRectToRectF(bounds.rect());
    crop_rect.Intersect(quad_rect);
    const gfx::Rect enclosed = gfx::ToEnclosingRect(crop_rect);
    const SkIRect crop =
        SkIRect::MakeXYWH(enclosed.x(), enclosed.y(), enclosed.width(), enclosed.height());
    // A filter whose output bounds equal its input does not spread pixels, so clearing outside the
    // bounds afterwards is enough.
    if (backdrop->filterBounds(crop, SkMatrix::I(), SkImageFilter::kForward_MapDirection, &crop) ==
        crop) {
      clear_outside = true;
    } else {
      // A spreading filter is cropped on both sides: the inner offset of zero limits the pixels it
      // reads, the outer one those it writes.
      const SkRect crop_f = SkRect::Make(crop);
      backdrop = SkImageFilters::Offset(
          0, 0, SkImageFilters::Compose(backdrop, SkImageFilters::Offset(0, 0, nullptr, crop_f)),
          crop_f);
      // The crop alone is exact when the bounds are a plain rectangle inside the quad and there is
      // no draw region. Rounded corners still need the clearing below.
      const bool inside_quad = crop_rect == gfx::SkRectToRectF(bounds.rect());
      clear_outside = !(bounds.isRect() && inside_quad && !params->draw_region);
    }
  }

  const SkRect layer_bounds =
      gfx::RectFToSkRect(bypass ? bypass->visible_rect : params->visible_rect);
  current_canvas_->saveLayer(
      SkCanvas::SaveLayerRec(&layer_bounds, &layer_paint, backdrop.get(), /*flags=*/0));

  if (!clear_outside || !backdrop) return;
  // The save and restore keep the clips below from affecting the quad that is drawn into the layer
  // next.
  current_canvas_->save();
  if (rpdq_params.backdrop_filter_bounds) {
    current_canvas_->clipRRect(*rpdq_params.backdrop_filter_bounds, SkClipOp::kDifference,
                               anti_alias);
  }
  if (params->draw_region) {
    SkPath region = DrawRegionPath(*params->draw_region);
    // The region comes in the bypassed quad's space and is moved to the pass quad's, where the
    // layer is laid out.
    if (bypass) region.transform(bypass->transform);
    current_canvas_->clipPath(region, SkClipOp::kDifference, anti_alias);
  }
  // kSrc replaces the backdrop pixels. Transparent drawn with kSrcOver would leave them as they
  // are.
  current_canvas_->drawColor(SkColors::kTransparent, SkBlendMode::kSrc);
  current_canvas_->restore();
}

// Puts the effects into the paint where it can carry them and opens a layer where it cannot.
// `paint` must already hold the quad's opacity and blend mode.
void SkiaRenderer::PreparePaintOrCanvasForRPDQ(const DrawRPDQParams& rpdq_params,
                                               DrawQuadParams* params, SkPaint* paint) {
  const bool needs_clip = BypassNeedsClip(rpdq_params, *params);
  // A blur in the paint would work on the uncut quad, so a quad that needs clipping is first cut
  // inside a layer, which is then blurred. A colour filter moves no pixels and needs no layer for
  // that.
  const bool needs_layer = rpdq_params.backdrop_filter ||
                           (rpdq_params.image_filter && !rpdq_params.color_filter && needs_clip);
  // Set before the layer opens, so that the mask applies to the finished layer with its filter and
  // backdrop.
  if (rpdq_params.mask_shader) current_canvas_->clipShader(rpdq_params.mask_shader);
  if (needs_layer) {
    PrepareCanvasForRPDQ(rpdq_params, params);
    // The layer has taken over these effects, so the paint is brought in line with the changed
    // params.
    paint->setAlphaf(params->opacity);
    paint->setBlendMode(params->blend_mode);
  } else if (rpdq_params.color_filter) {
    // The pass's colour filter goes outermost, so it works on the result of the paint's own
    // filter.
    paint->setColorFilter(
        SkColorFilters::Compose(rpdq_params.color_filter, paint->refColorFilter()));
  } else if (rpdq_params.image_filter) {
    // Opacity becomes a colour filter on the blurred result. The paint and params are then reset
    // to 1, so that it is not applied twice.
    if (params->opacity != 1.0f) {
      paint->setImageFilter(SkImageFilters::ColorFilter(MakeOpacityFilter(params->opacity, nullptr),
                                                        rpdq_params.image_filter,
                                                        SkImageFilters::CropRect()));
      paint->setAlphaf(1.0f);
      params->opacity = 1.0f;
    } else {
      paint->setImageFilter(rpdq_params.image_filter);
    }
  }
  // Comes after any layer is opened, so the clip cuts the layer's content and not the blur's
  // spread around it.
  if (needs_clip) {
    current_canvas_->clipRect(gfx::RectFToSkRect(rpdq_params.bypass_geometry->visible_rect),
                              params->aa_flags != SkCanvas::kNone_QuadAAFlags);
  }
}

// The counterpart for quads drawn as a plain colour. There is no paint to hold an image filter, so
// one that is not a colour filter needs a layer, clip or no clip.
void SkiaRenderer::PrepareColorOrCanvasForRPDQ(const DrawRPDQParams& rpdq_params,
                                               DrawQuadParams* params, SkColor4f* color) {
  if (rpdq_params.mask_shader) current_canvas_->clipShader(rpdq_params.mask_shader);
  if (rpdq_params.backdrop_filter || (rpdq_params.image_filter && !rpdq_params.color_filter)) {
    PrepareCanvasForRPDQ(rpdq_params, params);
  } else if (rpdq_params.color_filter) {
    *color = rpdq_params.color_filter->filterColor4f(*color, SkColorSpace::MakeSRGB().get(),
                                                     current_canvas_->imageInfo().colorSpace());
  }
  if (BypassNeedsClip(rpdq_params, *params)) {
    current_canvas_->clipRect(gfx::RectFToSkRect(rpdq_params.bypass_geometry->visible_rect),
                              params->aa_flags != SkCanvas::kNone_QuadAAFlags);
  }
}

}  // namespace loom
