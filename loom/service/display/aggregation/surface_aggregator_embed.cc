// The embedding of surfaces: what a surface quad shows, merged into the embedding pass or drawn
// through a render-pass quad, with fallbacks, gutters and cycle protection.

#include <algorithm>
#include <utility>

#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/display/aggregation/surface_aggregator_util.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gfx/geometry/rect_f.h"

namespace loom {

using surface_aggregator_util::AppendTransformedSharedQuadState;
using surface_aggregator_util::Concat;
using surface_aggregator_util::MarkPassesDrawnForCopies;
using surface_aggregator_util::MoveCopyRequestsOfPass;
using surface_aggregator_util::Placement;
using surface_aggregator_util::Product;
using surface_aggregator_util::TranslatesFinitely;

namespace {

// A rounded-corner mask can be carried into merged quads only when they have no mask of their
// own, and, unless it is a plain rectangle, only where the renderer can draw it quickly.
bool MaskFilterAllowsMerge(const MaskFilterInfoExt& mask_filter_info,
                           const CompositorRenderPass& root_pass) {
  // The type decides in order: no mask merges, a plain rectangle goes on to the check of the
  // states, and any other shape needs the fast flag first.
  const gfx::RRectF::Type type =
      mask_filter_info.mask_filter_info.rounded_corner_bounds().GetType();
  if (type == gfx::RRectF::Type::kEmpty) return true;
  if (type != gfx::RRectF::Type::kRect && !mask_filter_info.is_fast_rounded_corner) return false;
  // A shared state has room for one mask, so a single masked state in the embedded root pass rules
  // out merging.
  for (const SharedQuadState* state : root_pass.shared_quad_state_list) {
    if (!state->mask_filter_info.IsEmpty()) return false;
  }
  return true;
}

// What an embedded surface's content is clipped to: the embedding pass, in the target's space.
gfx::Rect SurfaceClip(const CompositorRenderPass& source_pass,
                      const gfx::Transform& target_transform,
                      const std::optional<gfx::Rect>& clip_rect) {
  // For an output rect of 100 x 80 moved by (10, 0) and a clip of (0, 0, 50, 50), the result is
  // (10, 0, 40, 50). Under a rotation the mapped rect encloses the pass and may be larger than it.
  gfx::Rect surface_clip =
      cc::MathUtil::MapEnclosingClippedRect(target_transform, source_pass.output_rect);
  if (clip_rect) surface_clip.Intersect(*clip_rect);
  return surface_clip;
}

}  // namespace

// Draws one surface quad from the plan's resolution: nothing for a cycle, the default background
// colour where no frame was resolved, otherwise the resolved surface, with gutters first if it is
// a fallback that is not stretched.
void SurfaceAggregator::HandleSurfaceQuad(
    const CompositorRenderPass& source_pass, const SurfaceDrawQuad* quad,
    const QuadResolution& resolution, float parent_device_scale_factor,
    const gfx::Transform& target_transform, const std::optional<gfx::Rect>& clip_rect,
    const std::optional<gfx::Rect>& dest_root_target_clip_rect, AggregatedRenderPass* dest_pass,
    UndamagedContent undamaged, const MaskFilterInfoExt& mask_filter_info) {
  if (resolution.closes_cycle) return;
  ResolvedFrameData* resolved_frame = resolution.frame;
  // The end of the range is the surface the embedder prefers; a resolved frame with another id is
  // a fallback.
  const SurfaceId& primary_id = quad->surface_range.end();

  // Stays empty unless a damage list is wanted. It is what EmitSurfaceContent() gets as its clip
  // in the root target's space, and there it already includes the clip passed in here.
  std::optional<gfx::Rect> root_clip;
  if (needs_surface_damage_rect_list_) {
    const SharedQuadState& state = *quad->shared_quad_state;
    // The part of the quad that can show, narrowed in the source pass's space: first the visible
    // rect, then the state's clip, then the pass's output rect.
    gfx::Rect rect_in_pass =
        cc::MathUtil::MapEnclosingClippedRect(state.quad_to_target_transform, quad->visible_rect);
    if (state.clip_rect) rect_in_pass.Intersect(*state.clip_rect);
    rect_in_pass.Intersect(source_pass.output_rect);
    // When the primary is not what is shown, the quad's area itself goes into the list, without a
    // frame. The frame that is drawn, if any, adds its own entry in EmitSurfaceContent().
    if (!resolved_frame || resolved_frame->surface_id() != primary_id) {
      AddSurfaceDamageToDamageList(rect_in_pass, target_transform, dest_root_target_clip_rect,
                                   dest_pass->transform_to_root_target, nullptr);
    }
    root_clip = cc::MathUtil::MapEnclosingClippedRect(
        dest_pass->transform_to_root_target * target_transform, rect_in_pass);
    if (dest_root_target_clip_rect) root_clip->Intersect(*dest_root_target_clip_rect);
  }

  // This comes after the damage entry above, so an area that shows just the background colour is
  // still listed.
  if (!resolved_frame) {
    EmitDefaultBackgroundColorQuad(quad, target_transform,
                                   SurfaceClip(source_pass, target_transform, clip_rect), dest_pass,
                                   mask_filter_info);
    return;
  }

  // A smaller fallback leaves strips of the quad uncovered; they get the fallback's colour.
  if (resolved_frame->surface_id() != primary_id && !quad->stretch_content_to_fill_bounds) {
    const CompositorFrame& fallback_frame =
        resolved_frame->surface()->GetActiveOrInterpolatedFrame();
    const float scale =
        ContentScale(parent_device_scale_factor, fallback_frame.metadata.device_scale_factor);
    // The fallback's origin is dropped: its content starts at the quad's (0, 0). At a scale of 2,
    // a fallback of 40 x 30 covers (0, 0, 80, 60), rounded outwards for fractional scales.
    gfx::Rect fallback_rect = gfx::ScaleToEnclosingRect(
        gfx::Rect(fallback_frame.render_pass_list.back()->output_rect.size()), scale, scale);
    // Cut to the visible rect, the fallback is never wider or taller than it, so the gutter sizes
    // computed from the two cannot be negative.
    fallback_rect.Intersect(quad->visible_rect);
    EmitGutterQuadsIfNecessary(
        quad->visible_rect, fallback_rect, quad->shared_quad_state, target_transform,
        SurfaceClip(source_pass, target_transform, clip_rect),
        fallback_frame.metadata.root_background_color, dest_pass, mask_filter_info);
  }

  EmitSurfaceContent(*resolved_frame, source_pass, parent_device_scale_factor, quad,
                     target_transform, clip_rect, root_clip, dest_pass, undamaged,
                     mask_filter_info);
}

// Fills the quad's own rect with the colour the quad carries. Unlike the gutters, it emits the
// quad whatever the colour is.
void SurfaceAggregator::EmitDefaultBackgroundColorQuad(const SurfaceDrawQuad* quad,
                                                       const gfx::Transform& target_transform,
                                                       const std::optional<gfx::Rect>& clip_rect,
                                                       AggregatedRenderPass* dest_pass,
                                                       const MaskFilterInfoExt& mask_filter_info) {
  TRACE_EVENT1("loom", "SurfaceAggregator::EmitDefaultBackgroundColorQuad", "surface_range",
               quad->surface_range.ToString());
  const SharedQuadState& source_state = *quad->shared_quad_state;
  // The state keeps the source's layer rects and takes on the target's placement, the clip and the
  // mask. It is appended before the quad, which refers to it.
  SharedQuadState* state = AppendTransformedSharedQuadState(
      source_state, source_state.quad_to_target_transform, Placement(target_transform),
      source_state.quad_layer_rect, source_state.visible_quad_layer_rect, clip_rect,
      &mask_filter_info, dest_pass);
  auto* color_quad = dest_pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
  color_quad->SetNew(state, quad->rect, quad->visible_rect, quad->default_background_color,
                     /*force_anti_aliasing_off=*/false);
}

// Fills what the fallback leaves of the primary rect with at most two rectangles that do not
// overlap. For a primary (0, 0, 100, 100) and a fallback (0, 0, 80, 60) they are (80, 0, 20, 100)
// and (0, 60, 80, 40). The fallback must lie in the primary rect and start at its top left corner.
void SurfaceAggregator::EmitGutterQuadsIfNecessary(
    const gfx::Rect& primary_rect, const gfx::Rect& fallback_rect,
    const SharedQuadState* primary_shared_quad_state, const gfx::Transform& target_transform,
    const std::optional<gfx::Rect>& clip_rect, SkColor background_color,
    AggregatedRenderPass* dest_pass, const MaskFilterInfoExt& mask_filter_info) {
  // A transparent colour would change nothing on screen, so no quads or states are spent on it.
  if (background_color == SK_ColorTRANSPARENT) return;
  // The corner right of and below the fallback belongs to the right gutter.
  const bool has_right_gutter = fallback_rect.width() < primary_rect.width();
  const bool has_bottom_gutter = fallback_rect.height() < primary_rect.height();
  const gfx::Rect gutters[] = {
      gfx::Rect(fallback_rect.right(), primary_rect.y(),
                primary_rect.width() - fallback_rect.width(), primary_rect.height()),
      gfx::Rect(primary_rect.x(), fallback_rect.bottom(), fallback_rect.width(),
                primary_rect.height() - fallback_rect.height())};
  const bool wanted[] = {has_right_gutter, has_bottom_gutter};
  for (size_t i = 0; i < 2; ++i) {
    if (!wanted[i]) continue;
    // Every gutter gets a state of its own, because the layer rects in the state are those of the
    // gutter and not of the whole quad.
    SharedQuadState* state = AppendTransformedSharedQuadState(
        *primary_shared_quad_state, primary_shared_quad_state->quad_to_target_transform,
        Placement(target_transform), gutters[i], gutters[i], clip_rect, &mask_filter_info,
        dest_pass);
    auto* gutter_quad = dest_pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
    gutter_quad->SetNew(state, gutters[i], gutters[i], background_color,
                        /*force_anti_aliasing_off=*/false);
  }
}

// Draws a resolved surface. The steps depend on their order: the cycle and damage tests leave
// before anything is taken or pushed, copy requests are taken before the choice to merge, and the
// surface's passes are copied before its root pass is merged or drawn by a quad.
void SurfaceAggregator::EmitSurfaceContent(
    ResolvedFrameData& resolved_frame, const CompositorRenderPass& source_pass,
    float parent_device_scale_factor, const SurfaceDrawQuad* quad,
    const gfx::Transform& target_transform, const std::optional<gfx::Rect>& embedder_clip_rect,
    const std::optional<gfx::Rect>& dest_root_target_clip_rect, AggregatedRenderPass* dest_pass,
    UndamagedContent undamaged, const MaskFilterInfoExt& mask_filter_info) {
  Surface* surface = resolved_frame.surface();
  const SurfaceId surface_id = surface->surface_id();
  // Already being embedded further up the path: a cycle.
  if (IsOnPath(surface_id)) return;

  // Counted before the damage test, so a surface left out as undamaged still counts, while a cycle
  // does not.
  ++stats().copied_surface_count;
  const CompositorFrame& frame = surface->GetActiveOrInterpolatedFrame();
  // The root pass is the last of the list, so the list must not be empty.
  const CompositorRenderPass& root_pass = *frame.render_pass_list.back();
  const SharedQuadState& quad_state = *quad->shared_quad_state;

  TRACE_EVENT_WITH_FLOW2("loom,benchmark", "Graphics.Pipeline",
                         TRACE_ID_GLOBAL(frame.metadata.begin_frame_ack.trace_id),
                         TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT, "step",
                         "SurfaceAggregation", "display_trace", display_trace_id_);

  // A kept drawing stays in the frame wherever the damage lies, or the renderer lets it go.
  if (undamaged != UndamagedContent::kKept && resolved_frame.kept_drawing() == KeptDrawing::kNone) {
    // Nothing damaged, and placed by translations alone: nothing of the surface is damaged, with
    // no product built to tell.
    if (undamaged == UndamagedContent::kLeftOutUnderTranslations &&
        TranslatesFinitely(quad_state.quad_to_target_transform)) {
      return;
    }
    gfx::Transform target_to_root;
    // Placement carries along whether a transform only translates, and SetToConcat() reports the
    // same of its product, so the second product can build on the answer of the first.
    const bool target_translates = Placement(dest_pass->transform_to_root_target)
                                       .SetToConcat(target_transform, target_to_root);
    gfx::Transform quad_to_root;
    const bool translates = Placement(target_to_root, target_translates)
                                .SetToConcat(quad_state.quad_to_target_transform, quad_to_root);
    // Without a value the damage could not be brought into the quad's space; the surface is then
    // drawn rather than left out.
    const std::optional<gfx::Rect> damage_in_quad_space =
        RootDamageInSpaceOf(quad_to_root, translates);
    // Nothing of the surface is damaged: it keeps its copy requests for a later frame.
    if (damage_in_quad_space && !damage_in_quad_space->Intersects(quad->visible_rect)) return;
  }
  // The embedding pass bounds the content even where the embedder set no clip, so from here on
  // there is a clip.
  const std::optional<gfx::Rect> clip_rect =
      SurfaceClip(source_pass, target_transform, embedder_clip_rect);

  float x_scale = ContentScale(parent_device_scale_factor, frame.metadata.device_scale_factor);
  float y_scale = x_scale;
  // Stretching replaces the device scale by one scale per axis. A root pass of 100 x 100 in a quad
  // of 200 x 50 gets 2 across and 0.5 down.
  if (quad->stretch_content_to_fill_bounds) {
    x_scale = ContentScale(static_cast<float>(quad->rect.width()),
                           static_cast<float>(root_pass.output_rect.width()));
    y_scale = ContentScale(static_cast<float>(quad->rect.height()),
                           static_cast<float>(root_pass.output_rect.height()));
  }
  gfx::Transform scaled_quad_to_target = quad_state.quad_to_target_transform;
  // Scale() acts before the transform it is applied to: content is first scaled to the quad's
  // units, then placed as the quad is.
  scaled_quad_to_target.Scale(x_scale, y_scale);

  Surface::CopyRequestsMap copy_requests;
  // A held surface's copies wait for its next drawing: its kept pass is not drawn again.
  if (take_copy_requests_ && resolved_frame.kept_drawing() != KeptDrawing::kHold)
    surface->TakeCopyOutputRequests(&copy_requests);
  // Leaves before the surface is put on the path, so there is nothing to pop.
  if (!resolved_frame.is_valid()) return;

  // From here until the matching pop the surface counts as being embedded, which is what
  // IsOnPath() finds when its content embeds it again. An early return between the two would leave
  // it on the path.
  referenced_surfaces_.push_back(surface_id);
  const gfx::Transform combined_transform = Product(target_transform, scaled_quad_to_target);
  // Merging puts the root pass's quads straight into dest_pass, so there is no pass left to keep,
  // to copy from or to mask as a whole. A kept drawing, a copy request or an unsuitable mask
  // therefore rules it out, as does a rotation, since the surface's bounds become a clip
  // rectangle.
  const bool merge = resolved_frame.kept_drawing() == KeptDrawing::kNone &&
                     CanPotentiallyMergePass(*quad) &&
                     (!quad->is_reflection || scaled_quad_to_target.IsIdentityOrTranslation()) &&
                     copy_requests.empty() && combined_transform.Preserves2dAxisAlignment() &&
                     MaskFilterAllowsMerge(mask_filter_info, root_pass);

  // The rect is empty here because the entry is made from the resolved frame, unlike in
  // HandleSurfaceQuad(), where there may be no frame to go by.
  if (needs_surface_damage_rect_list_ && resolved_frame.WillDraw()) {
    AddSurfaceDamageToDamageList(gfx::Rect(), combined_transform, dest_root_target_clip_rect,
                                 dest_pass->transform_to_root_target, &resolved_frame);
  }
  if (frame.metadata.delegated_ink_metadata) {
    TransformAndStoreDelegatedInkMetadata(dest_pass->transform_to_root_target * combined_transform,
                                          surface->TakeDelegatedInkMetadata());
  }

  const gfx::Transform to_root_target =
      Product(dest_pass->transform_to_root_target, combined_transform);
  ResolvedPassData& root_resolved_pass = resolved_frame.GetRootRenderPassData();
  // Read before the loop, in which CopyPass() sets the flag. EmitRootPassQuad() needs to know
  // whether the pass came from an earlier embedding or from this one.
  const bool root_was_copied = root_resolved_pass.aggregation().copied;
  MarkPassesDrawnForCopies(resolved_frame, copy_requests);
  // Held with its drawing kept, the surface needs only its root pass, to show that drawing.
  const bool kept_drawing_only = ShowsKeptDrawingOnly(resolved_frame);
  // The passes are pushed while dest_pass is still being filled. A dest_pass made by CopyPass() is
  // pushed after its quads are done, so the embedded passes stand before the pass that draws them.
  for (ResolvedPassData& resolved_pass : resolved_frame.resolved_passes()) {
    // The root pass's quads go into dest_pass below, so it gets no pass of its own.
    if (merge && resolved_pass.is_root()) continue;
    if (kept_drawing_only && !resolved_pass.is_root() &&
        resolved_pass.aggregation().drawn_ahead == DrawnAhead::kNo) {
      continue;
    }
    // Passes drawn only for copies wait with the copies.
    if (resolved_frame.kept_drawing() == KeptDrawing::kHold && !resolved_pass.reached_from_root())
      continue;
    if (!resolved_pass.budget_cut().within_budget || !resolved_pass.IsDrawn()) continue;
    // A second embedding does not repeat the pass: its quad refers to the one already in the list,
    // which then has to be damaged for both places.
    if (resolved_pass.aggregation().copied) {
      FullyDamageCopiedPasses(resolved_pass);
      continue;
    }
    CopyPass(resolved_pass, resolved_frame, copy_requests, to_root_target,
             dest_root_target_clip_rect);
  }

  if (merge) {
    // The quad's visible part, taken into the target's space step by step: through the quad's
    // transform and clip into the source pass, then through target_transform, then cut to the
    // surface's clip. This is what confines the merged quads, as no pass bounds them any more.
    gfx::Rect merged_clip = cc::MathUtil::MapEnclosingClippedRect(
        quad_state.quad_to_target_transform, quad->visible_rect);
    if (quad_state.clip_rect) merged_clip.Intersect(*quad_state.clip_rect);
    merged_clip = cc::MathUtil::MapEnclosingClippedRect(target_transform, merged_clip);
    if (clip_rect) merged_clip.Intersect(*clip_rect);
    CopyQuadsToPass(resolved_frame, root_resolved_pass, dest_pass,
                    frame.metadata.device_scale_factor, combined_transform, merged_clip,
                    dest_root_target_clip_rect, surface, mask_filter_info);
  } else {
    dest_pass->NoteQuadOwner(surface_aggregator_util::ClientOfPass(surface_id, root_surface_id_));
    EmitRootPassQuad(root_resolved_pass, quad, scaled_quad_to_target, x_scale, y_scale,
                     target_transform, clip_rect, dest_pass, mask_filter_info, root_was_copied);
  }

  // Takes off the entry pushed above; the nested embeddings have already removed theirs.
  referenced_surfaces_.pop_back();
  surface->DidAggregate();
}

// Draws the surface's root pass through a quad in dest_pass. If nothing of it would be visible,
// the pass that this embedding added is taken out again.
void SurfaceAggregator::EmitRootPassQuad(ResolvedPassData& root_resolved_pass,
                                         const SurfaceDrawQuad* quad,
                                         const gfx::Transform& scaled_quad_to_target, float x_scale,
                                         float y_scale, const gfx::Transform& target_transform,
                                         const std::optional<gfx::Rect>& clip_rect,
                                         AggregatedRenderPass* dest_pass,
                                         const MaskFilterInfoExt& mask_filter_info,
                                         bool root_was_copied) {
  const SharedQuadState& quad_state = *quad->shared_quad_state;
  // scaled_quad_to_target already contains the scales, so the rects are divided by them: at a
  // scale of 2, a visible rect of 200 x 100 becomes 100 x 50 in the pass's own pixels. Neither
  // scale may be 0.
  const float inverse_x_scale = 1.f / x_scale;
  const float inverse_y_scale = 1.f / y_scale;
  SharedQuadState* state = AppendTransformedSharedQuadState(
      quad_state, scaled_quad_to_target, Placement(target_transform),
      gfx::ScaleToEnclosingRect(quad_state.quad_layer_rect, inverse_x_scale, inverse_y_scale),
      gfx::ScaleToEnclosingRect(quad_state.visible_quad_layer_rect, inverse_x_scale,
                                inverse_y_scale),
      clip_rect, &mask_filter_info, dest_pass);
  const gfx::Rect& quad_rect = root_resolved_pass.render_pass().output_rect;
  gfx::Rect visible_rect =
      gfx::ScaleToEnclosingRect(quad->visible_rect, inverse_x_scale, inverse_y_scale);
  // Rounding outwards, or a quad larger than the surface, can reach beyond the pass, which has no
  // pixels there.
  visible_rect.Intersect(quad_rect);
  const AggregatedRenderPassId root_id = root_resolved_pass.remapped_id();
  if (!visible_rect.IsEmpty()) {
    auto* pass_quad = dest_pass->CreateAndAppendDrawQuad<AggregatedRenderPassDrawQuad>();
    pass_quad->SetNew(state, quad_rect, visible_rect, root_id, ResourceId(), gfx::RectF(),
                      gfx::Size(), gfx::Vector2dF(), gfx::PointF(),
                      gfx::RectF(gfx::SizeF(quad_rect.size())),
                      /*force_anti_aliasing_off=*/false, /*backdrop_filter_quality=*/1.f);
    return;
  }
  // Nothing shows the pass here; a pass that an earlier embedding draws stays.
  if (root_was_copied) return;
  // Removes the root pass by its id; passes that it would have drawn stay in the list.
  std::erase_if(*dest_pass_list_, [root_id](const std::unique_ptr<AggregatedRenderPass>& pass) {
    return pass->id == root_id;
  });
  // Cleared together with the removal, so that a later embedding copies the pass afresh instead of
  // referring to one that is gone.
  root_resolved_pass.aggregation().copied = false;
}

// Adds the pass to the list, with up to two companions: the root drawn ahead goes in before it,
// because the pass may sample that, and the filtered version goes in after it, because that one
// samples the pass.
void SurfaceAggregator::CopyPass(ResolvedPassData& resolved_pass,
                                 const ResolvedFrameData& resolved_frame,
                                 Surface::CopyRequestsMap& copy_requests,
                                 const gfx::Transform& to_root_target,
                                 const std::optional<gfx::Rect>& dest_root_target_clip_rect) {
  const CompositorRenderPass& source = resolved_pass.render_pass();
  const DrawnAhead drawn_ahead = resolved_pass.aggregation().drawn_ahead;
  const bool filtered_ahead = !resolved_pass.aggregation().filtered_ahead_rect.IsEmpty();
  const Surface* surface = resolved_frame.surface();
  const std::optional<uint32_t> client_id =
      surface_aggregator_util::ClientOfPass(surface->surface_id(), root_surface_id_);
  // The pass's own transform to its surface's root acts first, then the placement of the surface
  // in the root target.
  const gfx::Transform transform_to_root_target =
      Concat(to_root_target, source.transform_to_root_target);
  if (resolved_pass.aggregation().root_drawn_ahead != DrawnAhead::kNo) {
    AppendRootDrawnAhead(resolved_pass, resolved_frame, transform_to_root_target, client_id,
                         dest_root_target_clip_rect);
  }
  // Only its filtered pixels were kept, and are shown.
  if (drawn_ahead == DrawnAhead::kBefore && filtered_ahead) {
    // Marked as copied although the pass itself is not in the list: its filtered pixels stand for
    // it, and a second embedding must not add them again.
    resolved_pass.aggregation().copied = true;
    AppendFilteredAheadPass(resolved_pass, transform_to_root_target, client_id);
    return;
  }
  // Held with its drawing kept, or drawn ahead in a frame before: the renderer shows what it
  // holds.
  const bool kept_drawing_only =
      drawn_ahead == DrawnAhead::kBefore ||
      (drawn_ahead == DrawnAhead::kNo && ShowsKeptDrawingOnly(resolved_frame));
  std::unique_ptr<AggregatedRenderPass> pass;
  // The cases differ in the room reserved: none for a pass that stays empty, one quad for showing
  // the root drawn ahead, the part's quads for a pass drawn in parts, and the full estimate
  // otherwise.
  if (kept_drawing_only) {
    pass = std::make_unique<AggregatedRenderPass>();
  } else if (resolved_pass.aggregation().shows_root_ahead) {
    pass = std::make_unique<AggregatedRenderPass>(1, 1);
  } else if (!resolved_pass.is_root() && resolved_pass.aggregation().ahead_end_quad > 0) {
    pass = MakePartPass(resolved_pass.aggregation());
  } else {
    pass = MakePassFor(resolved_pass);
  }
  const gfx::Rect output_rect = KeptOutputRectOf(source);
  // The damage starts as the whole output rect; ClipPassDamageToRootDamage() is applied to it once
  // the pass has its quads.
  pass->SetAll(
      resolved_pass.remapped_id(), output_rect, output_rect, source.transform_to_root_target,
      source.filters, source.backdrop_filters, source.backdrop_filter_bounds,
      root_content_color_usage_, source.has_transparent_background, source.cache_render_pass,
      resolved_pass.aggregation().has_damage_from_contributing_content, source.generate_mipmap);
  MoveCopyRequestsOfPass(source.id, copy_requests, pass->copy_requests);
  // Replaces the transform given to SetAll(), which leads just to the surface's own root, by the
  // one to the root target.
  pass->transform_to_root_target = transform_to_root_target;
  resolved_pass.aggregation().copied = true;
  pass->client_id = client_id;
  if (resolved_pass.is_root() && resolved_frame.kept_drawing() != KeptDrawing::kNone) {
    // The renderer keeps the drawing and, held, shows it again instead of drawing the pass.
    // A held pass goes in empty only where the renderer said it holds the drawing; elsewhere
    // its quads draw it whole should the renderer have none.
    pass->cache_render_pass = true;
    // A redraw reports damage so that the kept drawing is made again; a held one reports none.
    pass->has_damage_from_contributing_content =
        resolved_frame.kept_drawing() == KeptDrawing::kRedraw;
  }
  // Where its filters are applied ahead, the pass filtered is kept in its place.
  if (drawn_ahead != DrawnAhead::kNo && !filtered_ahead) {
    // Cached in both drawn-ahead cases, but damaged only when drawn now; after kBefore the
    // renderer is to reuse what it has.
    pass->cache_render_pass = true;
    pass->has_damage_from_contributing_content = drawn_ahead == DrawnAhead::kNow;
  }
  // The root pass's quads continue in a pass of their own; the root pass itself starts afresh.
  pass->continues_kept_drawing =
      resolved_pass.aggregation().continues_ahead && !resolved_pass.is_root();
  if (resolved_pass.aggregation().shows_root_ahead) {
    AppendRootAheadQuad(resolved_frame.root_ahead_id(), pass.get());
  } else if (!kept_drawing_only) {
    // The quads stay in the pass's own space, so they get the identity, no clip and an empty mask.
    // The root target's clip is handed on all the same.
    CopyQuadsToPass(resolved_frame, resolved_pass, pass.get(),
                    surface->GetActiveOrInterpolatedFrame().metadata.device_scale_factor,
                    gfx::Transform(), std::nullopt, dest_root_target_clip_rect, surface,
                    MaskFilterInfoExt());
  }
  ClipPassDamageToRootDamage(resolved_pass, *pass);
  // Pushed after CopyQuadsToPass(), during which the surfaces embedded in this pass add theirs, so
  // they precede it.
  dest_pass_list_->push_back(std::move(pass));
  if (filtered_ahead) AppendFilteredAheadPass(resolved_pass, transform_to_root_target, client_id);
}

// Limits the size per side and leaves the origin alone: at a limit of 4096, 5000 x 3000 becomes
// 4096 x 3000. A limit of 0 or less means none.
gfx::Rect SurfaceAggregator::KeptOutputRectOf(const CompositorRenderPass& source) const {
  gfx::Rect output_rect = source.output_rect;
  if (max_render_target_size_ > 0) {
    output_rect.set_width(std::min(output_rect.width(), max_render_target_size_));
    output_rect.set_height(std::min(output_rect.height(), max_render_target_size_));
  }
  return output_rect;
}

// Adds the pass that holds the part of the root drawn ahead. Drawn now, it has the part's quads
// and is damaged whole; drawn before, it is empty and undamaged, and stands in the list so that
// the root's quad can refer to its id.
void SurfaceAggregator::AppendRootDrawnAhead(
    const ResolvedPassData& root, const ResolvedFrameData& resolved_frame,
    const gfx::Transform& transform_to_root_target, std::optional<uint32_t> client_id,
    const std::optional<gfx::Rect>& dest_root_target_clip_rect) {
  const AggregationPassData& data = root.aggregation();
  const bool now = data.root_drawn_ahead == DrawnAhead::kNow;
  const CompositorRenderPass& source = root.render_pass();
  const gfx::Rect output_rect = KeptOutputRectOf(source);
  std::unique_ptr<AggregatedRenderPass> pass =
      now ? MakePartPass(data) : std::make_unique<AggregatedRenderPass>();
  // The root pass's filters are applied where it is drawn, over these pixels.
  pass->SetAll(resolved_frame.root_ahead_id(), output_rect, now ? output_rect : gfx::Rect(),
               transform_to_root_target, cc::FilterOperations(), cc::FilterOperations(),
               std::nullopt, root_content_color_usage_, source.has_transparent_background,
               /*cache_render_pass=*/true, /*has_damage_from_contributing_content=*/now,
               /*generate_mipmap=*/false);
  pass->client_id = client_id;
  pass->continues_kept_drawing = data.continues_ahead;
  if (now) {
    const Surface* surface = resolved_frame.surface();
    CopyQuadsToPass(resolved_frame, root, pass.get(),
                    surface->GetActiveOrInterpolatedFrame().metadata.device_scale_factor,
                    gfx::Transform(), std::nullopt, dest_root_target_clip_rect, surface,
                    MaskFilterInfoExt());
  }
  dest_pass_list_->push_back(std::move(pass));
}

// Fills the root pass with a single quad showing the pass drawn ahead. The root's output rect must
// be set already, as state, quad and texture coordinates are all taken from it.
void SurfaceAggregator::AppendRootAheadQuad(AggregatedRenderPassId ahead_id,
                                            AggregatedRenderPass* root) {
  // Texel for texel, in place of what the target holds: the pixels drawn ahead, as they were,
  // whatever the root pass is cleared to.
  const gfx::Rect& rect = root->output_rect;
  SharedQuadState* state = root->CreateAndAppendSharedQuadState();
  // kSrc replaces the target's pixels, alpha included, where source-over would blend them with the
  // clear colour.
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                /*are_contents_opaque=*/false, /*opacity=*/1.f, SkBlendMode::kSrc,
                /*sorting_context_id=*/0);
  auto* quad = root->CreateAndAppendDrawQuad<AggregatedRenderPassDrawQuad>();
  quad->SetAll(state, rect, rect, /*needs_blending=*/true, ahead_id, ResourceId(), gfx::RectF(),
               gfx::Size(), gfx::Vector2dF(1.f, 1.f), gfx::PointF(),
               gfx::RectF(gfx::SizeF(rect.size())), /*force_anti_aliasing_off=*/false,
               /*backdrop_filter_quality=*/1.f, /*intersects_damage_under=*/true);
}

// Adds a pass holding the result of the filters of resolved_pass. Drawn now, it has one quad that
// draws that pass; drawn before, it has no quads and no damage and refers to the pixels the
// renderer kept.
void SurfaceAggregator::AppendFilteredAheadPass(const ResolvedPassData& resolved_pass,
                                                const gfx::Transform& transform_to_root_target,
                                                std::optional<uint32_t> client_id) {
  const gfx::Rect& rect = resolved_pass.aggregation().filtered_ahead_rect;
  const bool now = resolved_pass.aggregation().drawn_ahead == DrawnAhead::kNow;
  auto pass = std::make_unique<AggregatedRenderPass>(1, 1);
  // Drawn where the pass is, as the pass drawing it would have drawn it: generate_mipmap goes
  // with the pixels that pass samples.
  pass->SetAll(resolved_pass.filtered_id(), rect, now ? rect : gfx::Rect(),
               transform_to_root_target, cc::FilterOperations(), cc::FilterOperations(),
               std::nullopt, root_content_color_usage_, /*has_transparent_background=*/true,
               /*cache_render_pass=*/true, /*has_damage_from_contributing_content=*/now,
               resolved_pass.render_pass().generate_mipmap);
  pass->client_id = client_id;
  if (now) {
    // Drawing now needs the quad that normally draws the pass, so drawn_by() must not be null
    // here; its rect, filter scale and origin decide how the filters come out.
    const CompositorRenderPassDrawQuad& drawn_by = *resolved_pass.drawn_by();
    SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
    // The identity and the quad's own rect keep the result in the coordinates of that quad, with
    // its opacity and blending left out of the kept pixels.
    state->SetAll(gfx::Transform(), drawn_by.rect, drawn_by.rect, gfx::MaskFilterInfo(),
                  std::nullopt, /*are_contents_opaque=*/false, /*opacity=*/1.f,
                  SkBlendMode::kSrcOver, /*sorting_context_id=*/0);
    auto* quad = pass->CreateAndAppendDrawQuad<AggregatedRenderPassDrawQuad>();
    quad->SetAll(state, drawn_by.rect, drawn_by.rect, /*needs_blending=*/true,
                 resolved_pass.remapped_id(), ResourceId(), gfx::RectF(), gfx::Size(),
                 drawn_by.filters_scale, drawn_by.filters_origin, drawn_by.tex_coord_rect,
                 drawn_by.force_anti_aliasing_off, /*backdrop_filter_quality=*/1.f,
                 /*intersects_damage_under=*/true);
  }
  dest_pass_list_->push_back(std::move(pass));
}

// Reserves one state per quad, the most that the part can need: a part from quad 3 up to 10 gets
// room for 7 of both. The end must not lie before the start, or the size would wrap to a huge
// number.
std::unique_ptr<AggregatedRenderPass> SurfaceAggregator::MakePartPass(
    const AggregationPassData& data) {
  // A part holds no surface's content: its own quads, each perhaps under a state of its own.
  const size_t quads = data.ahead_end_quad - data.ahead_first_quad;
  return std::make_unique<AggregatedRenderPass>(quads, quads);
}

// Estimates the room for a pass before its quads are copied. The numbers size the lists and do not
// decide what is drawn.
std::unique_ptr<AggregatedRenderPass> SurfaceAggregator::MakePassFor(
    const ResolvedPassData& resolved_pass) {
  size_t shared_quad_states = 0;
  size_t quads = 0;
  // With nothing damaged, surfaces merged into a pass that leaves out what is undamaged draw
  // nothing there: only the pass's own lists need room.
  if (root_damage_rect_.IsEmpty() && IgnoresUndamaged(resolved_pass.aggregation())) {
    shared_quad_states = resolved_pass.render_pass().shared_quad_state_list.size();
    quads = resolved_pass.render_pass().quad_list.size();
  } else {
    AddMergeableListSizes(resolved_pass, shared_quad_states, quads);
  }
  return std::make_unique<AggregatedRenderPass>(shared_quad_states, quads);
}

// Adds the pass's own lists and, recursively, those of the root passes of surfaces that may be
// merged into it. It is an estimate: merging is settled in EmitSurfaceContent(), where masks, copy
// requests and transforms count too.
void SurfaceAggregator::AddMergeableListSizes(const ResolvedPassData& resolved_pass,
                                              size_t& shared_quad_states, size_t& quads) {
  // Room for what the cut keeps: a frame cut to nothing reserves nothing.
  const BudgetCut& cut = resolved_pass.budget_cut();
  // A quad uses one state, so 4 kept quads need at most 4 states even if the pass has 10.
  shared_quad_states +=
      std::min<size_t>(resolved_pass.render_pass().shared_quad_state_list.size(), cut.kept_quads);
  quads += cut.kept_quads;
  const std::vector<DrawQuad*>& embedding_quads = resolved_pass.embedding_quads();
  // The index serves both the embedding quads and ResolutionOf(), so it has to count the quads
  // that are skipped as well.
  for (size_t i = 0; i < cut.kept_embedding_quads; ++i) {
    const DrawQuad* quad = embedding_quads[i];
    if (quad->material != DrawQuad::Material::kSurfaceContent) continue;
    const SurfaceDrawQuad& surface_quad = *SurfaceDrawQuad::MaterialCast(quad);
    if (!CanPotentiallyMergePass(surface_quad)) continue;
    // Resolved and paid for by the plan; null where it left the draw out.
    ResolvedFrameData* embedded = ResolutionOf(resolved_pass, i).frame;
    if (!embedded || !embedded->is_valid()) continue;
    const SurfaceId embedded_id = embedded->surface_id();
    if (IsOnPath(embedded_id)) continue;
    // The path is borrowed for the recursion and left as it was found. Without it, surfaces that
    // embed one another would be counted without end.
    referenced_surfaces_.push_back(embedded_id);
    // Only the root pass can be merged; the surface's other passes are copied as passes and
    // reserve room of their own.
    AddMergeableListSizes(embedded->GetRootRenderPassData(), shared_quad_states, quads);
    referenced_surfaces_.pop_back();
  }
}

// Walks down from a pass that is drawn again and damages the copies of it and of the passes it
// embeds. A pass without a copy, such as a merged root pass, is still walked through, since those
// below it may have one.
void SurfaceAggregator::FullyDamageCopiedPasses(const ResolvedPassData& resolved_pass) {
  // A pass drawn from a second place was damaged for the first place only.
  if (resolved_pass.aggregation().copied) {
    // Looks the copy up by its remapped id, as the resolved pass holds no pointer to it; the first
    // match is the one damaged.
    for (const std::unique_ptr<AggregatedRenderPass>& pass : *dest_pass_list_) {
      if (pass->id != resolved_pass.remapped_id()) continue;
      pass->damage_rect = pass->output_rect;
      break;
    }
  }
  for (const ResolvedPassData* embedded : resolved_pass.aggregation().embedded_passes)
    FullyDamageCopiedPasses(*embedded);
}

}  // namespace loom
