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
// applied by the pass drawing it, they would all fall to the root pass's step. A pass that alone
// costs more than a share is drawn a share's worth of quads a frame, back to front, each run over
// what its texture kept of the runs before; the root pass's quads go into a texture of their own,
// which the root pass shows once they are all drawn. So the other clients wait for one share or
// one quad of it, never for a whole pass.

#include <algorithm>
#include <optional>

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

// A part of the pass's quads drawn ahead may start at `at`: the quads of a sorting context are
// sorted together, so a part never starts inside one.
bool MayStartPart(const QuadList::ConstElementView& quads, size_t at) {
  if (at == 0 || at >= quads.size()) return true;
  const int context = quads[at]->shared_quad_state->sorting_context_id;
  return context == 0 || context != quads[at - 1]->shared_quad_state->sorting_context_id;
}

// The quads the pass draws can be drawn in more than one part.
bool SplitsIntoParts(const ResolvedPassData& pass) {
  const QuadList::ConstElementView quads = pass.render_pass().quad_list.elements();
  const size_t kept = pass.budget_cut().kept_quads;
  for (size_t at = 1; at < kept; ++at) {
    if (MayStartPart(quads, at)) return true;
  }
  return false;
}

// The root pass's quads may be drawn ahead where none shows a surface.
bool RootMayDrawAhead(const ResolvedPassData& root) {
  return root.budget_cut().within_budget && !root.shows_surfaces();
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
  return base::ClampAdd(cost, FiltersAheadCostOf(frame, pass));
}

int64_t SurfaceAggregator::FiltersAheadCostOf(const ResolvedFrameData& frame,
                                              const ResolvedPassData& pass) const {
  if (!MayDrawAhead(pass)) return 0;
  const gfx::Rect filtered_rect = FilteredAheadRectOf(pass);
  if (filtered_rect.IsEmpty()) return 0;
  return base::ClampAdd(frame.FiltersCostOf(pass), frame.PassCostOf(filtered_rect));
}

int64_t SurfaceAggregator::KeptAreaOf(const gfx::Rect& output_rect) const {
  gfx::Size size = output_rect.size();
  if (max_render_target_size_ > 0)
    size.SetToMin(gfx::Size(max_render_target_size_, max_render_target_size_));
  return size.GetArea();
}

bool SurfaceAggregator::FitsAllowance(const PlanNode& planned, int64_t cost,
                                      int64_t allowance) const {
  return time_scales_.Charge(planned.client, cost) <= allowance;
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
  ResolvedFrameData::PartDrawnAhead& part = frame.part_drawn_ahead();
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
  // A part the renderer let go of is drawn again from its first quad.
  if (part.drawn > 0 && !kept_drawing_query_.Run(part.id)) {
    part = ResolvedFrameData::PartDrawnAhead();
    lost = true;
  }
  if (lost) frame.NoteDrawnAheadLoss();
  // A client whose passes drawn ahead keep being lost is drawn in fewer, larger steps, down to
  // one: it is never left waiting for a drawing that cannot finish.
  allowance = base::ClampMul(allowance, int64_t{1} << frame.drawn_ahead_losses());

  int64_t drawn = 0;
  bool taken = false;
  const bool all_drawn_before = complete;
  complete = true;
  for (ResolvedPassData& pass : frame.resolved_passes()) {
    if (all_drawn_before) break;
    if (!MayDrawAhead(pass)) continue;
    const auto at = std::lower_bound(ids.begin(), ids.end(), pass.remapped_id());
    if (at != ids.end() && *at == pass.remapped_id()) continue;
    // In drawing order, so that every pass drawn finds the passes it draws drawn already.
    const bool begun = part.id == pass.remapped_id();
    // A part begun is drawn on, whatever the whole costs.
    const int64_t cost = begun ? 0 : AheadCostOf(frame, pass);
    if (taken && (begun || !FitsAllowance(planned, base::ClampAdd(drawn, cost), allowance))) {
      complete = false;
      break;
    }
    taken = true;
    if (begun || (!FitsAllowance(planned, cost, allowance) && SplitsIntoParts(pass))) {
      // Alone beyond the allowance: drawn a share's worth of quads a frame.
      drawn = base::ClampAdd(drawn, DrawPartAhead(planned, pass, pass.remapped_id(), allowance));
      if (part.drawn < part.end) {
        complete = false;
        break;
      }
      part = ResolvedFrameData::PartDrawnAhead();
      drawn = base::ClampAdd(drawn, FiltersAheadCostOf(frame, pass));
    } else {
      drawn = base::ClampAdd(drawn, cost);
      // Drawn whole, whatever the damage: the texture is shown later.
      pass.aggregation().in_cached_render_pass = true;
    }
    MarkDrawnAhead(planned, pass, DrawnAhead::kNow);
    ids.insert(at, pass.remapped_id());
  }
  if (complete) {
    if (const std::optional<int64_t> whole =
            DrawRootAhead(planned, drawn, taken, root_cost, allowance)) {
      frame.CompleteDrawingAhead();
      return *whole;
    }
  }
  frame.ContinueDrawingAhead();
  planned.held = true;
  planned.redrawn = drawn;
  return drawn;
}

std::optional<int64_t> SurfaceAggregator::DrawRootAhead(PlanNode& planned, int64_t& drawn,
                                                        bool taken, int64_t root_cost,
                                                        int64_t allowance) {
  ResolvedFrameData& frame = *planned.frame;
  const ResolvedFrameData::PartDrawnAhead& part = frame.part_drawn_ahead();
  ResolvedPassData& root = frame.GetRootRenderPassData();
  const bool begun = !part.id.is_null() && part.id == frame.root_ahead_id();
  // What is left fits with the root pass, or is the root pass alone and cannot be split: the
  // root pass draws over it now.
  if (!begun && (FitsAllowance(planned, base::ClampAdd(drawn, root_cost), allowance) ||
                 (!taken && (!RootMayDrawAhead(root) || !SplitsIntoParts(root))))) {
    return base::ClampAdd(drawn, root_cost);
  }
  if (taken || !RootMayDrawAhead(root)) {
    if (begun) KeepRootAhead(planned);
    return std::nullopt;
  }
  // Its quads too are drawn a share's worth a frame, and shown once all are.
  if (!begun || part.drawn < part.end) {
    drawn = base::ClampAdd(
        drawn,
        DrawPartAhead(planned, root, frame.MakeRootAheadId(render_pass_id_generator_), allowance));
  } else {
    KeepRootAhead(planned);
  }
  const int64_t shown = base::ClampAdd(drawn, ShowRootAheadCostOf(frame));
  if (part.drawn < part.end || (drawn > 0 && !FitsAllowance(planned, shown, allowance)))
    return std::nullopt;
  root.aggregation().shows_root_ahead = true;
  return shown;
}

int64_t SurfaceAggregator::DrawPartAhead(PlanNode& planned, ResolvedPassData& pass,
                                         AggregatedRenderPassId id, int64_t allowance) {
  ResolvedFrameData& frame = *planned.frame;
  ResolvedFrameData::PartDrawnAhead& part = frame.part_drawn_ahead();
  const uint32_t end = pass.budget_cut().kept_quads;
  // Begun over other quads, the part is drawn again from the back.
  if (part.id != id || part.end != end) part = {.id = id, .end = end, .drawn = 0};
  const CompositorRenderPass& source = pass.render_pass();
  const QuadList::ConstElementView quads = source.quad_list.elements();
  client_frame_cost::PassQuadCosts quad_costs(source.output_rect, cost_weights_);
  int64_t cost = part.drawn == 0 ? frame.PassCostOf(source.output_rect) : int64_t{0};
  // One past the last quad drawn now; at least one is.
  const uint32_t last = end - part.drawn;
  // The last start that splits no sorting context, and what the part costs from there.
  uint32_t first = last;
  uint32_t clean_first = last;
  int64_t clean_cost = cost;
  while (first > 0) {
    const ResolvedPassData* drawn = nullptr;
    int64_t quad_cost = frame.QuadCostOf(pass, *quads[first - 1], quad_costs, &drawn);
    // Filters applied ahead are paid for with the pass they filter.
    if (drawn && MayDrawAhead(*drawn) && !FilteredAheadRectOf(*drawn).IsEmpty())
      quad_cost = base::ClampSub(quad_cost, frame.FiltersCostOf(*drawn));
    const int64_t with = base::ClampAdd(cost, quad_cost);
    if (first < last && !FitsAllowance(planned, with, allowance)) {
      if (MayStartPart(quads, first)) break;
      if (clean_first < last) {
        first = clean_first;
        cost = clean_cost;
        break;
      }
      // All of the part lies in one context, which is drawn whole.
    }
    cost = with;
    --first;
    if (MayStartPart(quads, first)) {
      clean_first = first;
      clean_cost = cost;
    }
  }
  AggregationPassData& data = pass.aggregation();
  data.ahead_first_quad = first;
  data.ahead_end_quad = last;
  data.continues_ahead = part.drawn > 0;
  data.in_cached_render_pass = true;
  part.drawn = end - first;
  if (pass.is_root()) {
    data.root_drawn_ahead = DrawnAhead::kNow;
    planned.ahead_area =
        base::ClampAdd(planned.ahead_area, KeptAreaOf(pass.render_pass().output_rect));
  } else if (part.drawn < part.end) {
    // Not shown, nor filtered, until its last quad is drawn.
    data.drawn_ahead = DrawnAhead::kNow;
    planned.ahead_area =
        base::ClampAdd(planned.ahead_area, KeptAreaOf(pass.render_pass().output_rect));
  }
  return cost;
}

void SurfaceAggregator::KeepRootAhead(PlanNode& planned) {
  ResolvedPassData& root = planned.frame->GetRootRenderPassData();
  root.aggregation().root_drawn_ahead = DrawnAhead::kBefore;
  planned.ahead_area =
      base::ClampAdd(planned.ahead_area, KeptAreaOf(root.render_pass().output_rect));
}

int64_t SurfaceAggregator::ShowRootAheadCostOf(const ResolvedFrameData& frame) const {
  // A target made and one quad filling it.
  return base::ClampMul(frame.PassCostOf(frame.GetRootRenderPassData().render_pass().output_rect),
                        2);
}

void SurfaceAggregator::KeepDrawnAhead(PlanNode& planned) {
  ResolvedFrameData& frame = *planned.frame;
  const std::vector<AggregatedRenderPassId>& ids = frame.drawn_ahead_ids();
  const ResolvedFrameData::PartDrawnAhead& part = frame.part_drawn_ahead();
  if (ids.empty() && part.drawn == 0) return;
  planned.ahead_area = 0;
  for (ResolvedPassData& pass : frame.resolved_passes()) {
    if (part.drawn > 0 && part.id == pass.remapped_id() && MayDrawAhead(pass)) {
      // Goes in empty, for the renderer to keep what it drew of it.
      pass.aggregation().drawn_ahead = DrawnAhead::kBefore;
      planned.ahead_area =
          base::ClampAdd(planned.ahead_area, KeptAreaOf(pass.render_pass().output_rect));
      continue;
    }
    if (!MayDrawAhead(pass)) continue;
    if (!std::binary_search(ids.begin(), ids.end(), pass.remapped_id()) || !KeepsDrawnAhead(pass)) {
      continue;
    }
    MarkDrawnAhead(planned, pass, DrawnAhead::kBefore);
  }
  if (part.drawn > 0 && part.id == frame.root_ahead_id()) KeepRootAhead(planned);
}

void SurfaceAggregator::ForgoDrawingAhead(PlanNode& planned) {
  ResolvedFrameData& frame = *planned.frame;
  // Drawn, the surface draws those passes itself; held, it shows its kept drawing alone.
  for (ResolvedPassData& pass : frame.resolved_passes()) pass.aggregation().ResetAhead();
  frame.ForgoDrawingAhead();
  planned.ahead_area = 0;
  if (!planned.held) return;
  // Not drawn after all.
  int64_t& credit = client_credits_[planned.client];
  credit = base::ClampAdd(credit, time_scales_.Charge(planned.client, planned.redrawn));
  planned.redrawn = 0;
}

}  // namespace loom
