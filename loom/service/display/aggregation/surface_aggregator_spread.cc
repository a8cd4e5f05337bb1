// Redraws spread over frames. A client beyond its share is shown from its kept drawing until its
// shares have paid for the next; drawn in one frame, that next drawing would make every other
// client's frame wait for all of it. Instead its passes are drawn ahead a share's worth a frame,
// in drawing order, into textures the renderer keeps, while the display still shows the kept
// drawing; once all are drawn, its root pass draws over them and the new drawing is shown whole.
// Until then the surface's active frame is held, its client's new frames waiting, so that the
// drawing shown is always of one frame and finishes however often the client sends. The passes
// stay kept while the client's later frames leave them as they were, so a page whose heavy
// layers stand still redraws only what moves; what a new frame changes is drawn again. A pass's
// filters are applied ahead too, into a pass of their own, which is kept in the pass's place:
// applied by the pass drawing it, they would all fall to the root pass's step.

#include <algorithm>

#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/surfaces/surface.h"
#include "platform/base/numerics/clamped_math.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/gfx/geometry/transform.h"

namespace loom {

namespace {

// A pass showing a surface is drawn with the root pass: the surface may have changed since.
bool MayDrawAhead(const ResolvedPassData& pass) {
  return !pass.is_root() && pass.reached_from_root() && pass.budget_cut().within_budget &&
         !pass.shows_surfaces();
}

}  // namespace

void SurfaceAggregator::MarkDrawnAhead(PlanNode& planned, ResolvedPassData& pass,
                                       DrawnAhead drawn_ahead) {
  AggregationPassData& data = pass.aggregation();
  data.drawn_ahead = drawn_ahead;
  data.filtered_ahead_rect = FilteredAheadRectOf(pass);
  planned.ahead_area =
      base::ClampAdd(planned.ahead_area, AheadAreaOf(pass, data.filtered_ahead_rect));
}

gfx::Rect SurfaceAggregator::FilteredAheadRectOf(const ResolvedPassData& pass) const {
  // A mask is laid over the filtered pixels where they are drawn, as the quad's own.
  const CompositorRenderPassDrawQuad* quad = pass.drawn_by();
  if (pass.filtered_id().is_null() || !quad || quad->mask_resource_id()) return gfx::Rect();
  gfx::Transform placement =
      gfx::Transform::MakeTranslation(quad->filters_origin.x(), quad->filters_origin.y());
  placement.Scale(quad->filters_scale.x(), quad->filters_scale.y());
  const gfx::Rect rect = pass.render_pass().filters.MapRect(quad->rect, placement);
  // Beyond what a pass may hold, the parent applies them as the pixels are shown.
  if (max_render_target_size_ > 0 &&
      std::max(rect.width(), rect.height()) > max_render_target_size_) {
    return gfx::Rect();
  }
  return rect;
}

SharedQuadState* SurfaceAggregator::DrawFilteredAhead(const CompositorRenderPassDrawQuad& quad,
                                                      const ResolvedPassData& drawn,
                                                      const DrawQuad::Resources& remapped_resources,
                                                      const SharedQuadState& dest_state,
                                                      AggregatedRenderPass* dest_pass) {
  const gfx::Rect& rect = drawn.aggregation().filtered_ahead_rect;
  // The result reaches past the quad, translucent where the filters faded it: its state says
  // so, for the renderer clips and blends by the state.
  SharedQuadState* state = dest_pass->shared_quad_state_list.AllocateAndCopyFrom(&dest_state);
  state->quad_layer_rect = rect;
  state->visible_quad_layer_rect = rect;
  state->are_contents_opaque = false;
  AggregatedRenderPassDrawQuad* copy =
      dest_pass->CopyFromAndAppendRenderPassDrawQuad(&quad, drawn.filtered_id());
  copy->resources = remapped_resources;
  copy->rect = rect;
  copy->visible_rect = rect;
  copy->needs_blending = true;
  copy->tex_coord_rect = gfx::RectF(gfx::SizeF(rect.size()));
  copy->filters_scale = gfx::Vector2dF(1.f, 1.f);
  copy->filters_origin = gfx::PointF();
  return dest_pass->shared_quad_state_list.AllocateAndCopyFrom(&dest_state);
}

int64_t SurfaceAggregator::AheadAreaOf(const ResolvedPassData& pass,
                                       const gfx::Rect& filtered_rect) const {
  return KeptAreaOf(filtered_rect.IsEmpty() ? pass.render_pass().output_rect : filtered_rect);
}

bool SurfaceAggregator::KeepsDrawnAhead(const ResolvedPassData& pass) const {
  return kept_drawing_query_.Run(FilteredAheadRectOf(pass).IsEmpty() ? pass.remapped_id()
                                                                     : pass.filtered_id());
}

int64_t SurfaceAggregator::AheadCostOf(const ResolvedFrameData& frame,
                                       const ResolvedPassData& pass) const {
  int64_t cost = frame.OwnCostOf(pass);
  // Filters applied ahead are paid for with the pass they filter, not with the pass drawing it.
  for (const DrawQuad* quad : pass.embedding_quads()) {
    if (quad->material != DrawQuad::Material::kCompositorRenderPass) continue;
    const ResolvedPassData& drawn = frame.GetRenderPassDataById(
        CompositorRenderPassDrawQuad::MaterialCast(quad)->render_pass_id);
    if (MayDrawAhead(drawn) && !FilteredAheadRectOf(drawn).IsEmpty())
      cost = base::ClampSub(cost, frame.FiltersCostOf(drawn));
  }
  if (!MayDrawAhead(pass)) return cost;
  const gfx::Rect filtered_rect = FilteredAheadRectOf(pass);
  if (filtered_rect.IsEmpty()) return cost;
  return base::ClampAdd(cost,
                        base::ClampAdd(frame.FiltersCostOf(pass), frame.PassCostOf(filtered_rect)));
}

int64_t SurfaceAggregator::KeptAreaOf(const gfx::Rect& output_rect) const {
  gfx::Size size = output_rect.size();
  if (max_render_target_size_ > 0)
    size.SetToMin(gfx::Size(max_render_target_size_, max_render_target_size_));
  return size.GetArea();
}

bool SurfaceAggregator::SpreadsRedraw(const PlanNode& planned, const ClientBudget& budget) const {
  const ResolvedFrameData& frame = *planned.frame;
  // Drawn ahead only where the renderer tells what it keeps, and over a drawing it keeps.
  if (kept_drawing_query_.is_null() || planned.shown_instead || !KeepsDrawing(frame)) return false;
  // A copy reads its passes as one frame draws them.
  if (frame.surface()->HasCopyOutputRequests()) return false;
  if (time_scales_.Charge(planned.client, frame.drawn_cost()) <= budget.claim.share) return false;
  // Every pass it draws ahead is kept for a while: past the bound on one client's kept
  // drawings, it is drawn whole instead.
  int64_t area = 0;
  for (const ResolvedPassData& pass : frame.resolved_passes()) {
    if (MayDrawAhead(pass))
      area = base::ClampAdd(area, AheadAreaOf(pass, FilteredAheadRectOf(pass)));
  }
  return area <= base::ClampMul(display_area_, kKeptDrawingAreasPerClient);
}

int64_t SurfaceAggregator::DrawAhead(PlanNode& planned, int64_t allowance) {
  ResolvedFrameData& frame = *planned.frame;
  std::vector<AggregatedRenderPassId>& ids = frame.drawn_ahead_ids();
  planned.spread = true;
  planned.ahead_area = 0;
  // What the root pass draws with it: the passes showing surfaces.
  int64_t root_cost = AheadCostOf(frame, frame.GetRootRenderPassData());
  bool complete = true;
  bool lost = false;
  for (ResolvedPassData& pass : frame.resolved_passes()) {
    if (pass.is_root() || !pass.reached_from_root() || !pass.budget_cut().within_budget) continue;
    if (!MayDrawAhead(pass)) {
      root_cost = base::ClampAdd(root_cost, AheadCostOf(frame, pass));
      continue;
    }
    const auto at = std::lower_bound(ids.begin(), ids.end(), pass.remapped_id());
    if (at == ids.end() || *at != pass.remapped_id()) {
      complete = false;
    } else if (KeepsDrawnAhead(pass)) {
      MarkDrawnAhead(planned, pass, DrawnAhead::kBefore);
    } else {
      // Let go by the renderer, or never given a texture: drawn again, in a larger step.
      ids.erase(at);
      complete = false;
      lost = true;
    }
  }
  if (lost) frame.NoteDrawnAheadLoss();
  if (complete) {
    frame.CompleteDrawingAhead();
    return root_cost;
  }

  // A client whose passes drawn ahead keep being lost is drawn in fewer, larger steps, down to
  // one: it is never left waiting for a drawing that cannot finish.
  allowance = base::ClampMul(allowance, int64_t{1} << frame.drawn_ahead_losses());
  int64_t drawn = 0;
  bool taken = false;
  complete = true;
  for (ResolvedPassData& pass : frame.resolved_passes()) {
    if (!MayDrawAhead(pass)) continue;
    const auto at = std::lower_bound(ids.begin(), ids.end(), pass.remapped_id());
    if (at != ids.end() && *at == pass.remapped_id()) continue;
    // In drawing order, so that every pass drawn finds the passes it draws drawn already.
    const int64_t cost = AheadCostOf(frame, pass);
    if (taken && time_scales_.Charge(planned.client, base::ClampAdd(drawn, cost)) > allowance) {
      complete = false;
      break;
    }
    taken = true;
    drawn = base::ClampAdd(drawn, cost);
    MarkDrawnAhead(planned, pass, DrawnAhead::kNow);
    // Drawn whole, whatever the damage: the texture is shown later.
    pass.aggregation().in_cached_render_pass = true;
    ids.insert(at, pass.remapped_id());
  }
  // What is left fits with the root pass: the root pass draws over it now.
  const int64_t whole = base::ClampAdd(drawn, root_cost);
  if (complete && time_scales_.Charge(planned.client, whole) <= allowance) {
    frame.CompleteDrawingAhead();
    return whole;
  }
  frame.ContinueDrawingAhead();
  planned.held = true;
  planned.redrawn = drawn;
  return drawn;
}

void SurfaceAggregator::KeepDrawnAhead(PlanNode& planned) {
  ResolvedFrameData& frame = *planned.frame;
  const std::vector<AggregatedRenderPassId>& ids = frame.drawn_ahead_ids();
  if (ids.empty()) return;
  planned.ahead_area = 0;
  for (ResolvedPassData& pass : frame.resolved_passes()) {
    if (!MayDrawAhead(pass)) continue;
    if (!std::binary_search(ids.begin(), ids.end(), pass.remapped_id()) || !KeepsDrawnAhead(pass)) {
      continue;
    }
    MarkDrawnAhead(planned, pass, DrawnAhead::kBefore);
  }
}

void SurfaceAggregator::ForgoDrawingAhead(PlanNode& planned) {
  ResolvedFrameData& frame = *planned.frame;
  // Drawn, the surface draws those passes itself; held, it shows its kept drawing alone.
  for (ResolvedPassData& pass : frame.resolved_passes()) {
    pass.aggregation().drawn_ahead = DrawnAhead::kNo;
    pass.aggregation().filtered_ahead_rect = gfx::Rect();
  }
  frame.ForgoDrawingAhead();
  planned.ahead_area = 0;
  if (!planned.held) return;
  // Not drawn after all.
  int64_t& credit = client_credits_[planned.client];
  credit = base::ClampAdd(credit, time_scales_.Charge(planned.client, planned.redrawn));
  planned.redrawn = 0;
}

}  // namespace loom
