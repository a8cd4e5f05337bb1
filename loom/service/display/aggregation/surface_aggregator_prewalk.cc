// The walk over the surface tree that runs before anything is copied: it resolves every
// reachable surface, computes damage and sets the per-pass flags that the copy relies on.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "loom/service/debugger/loom_debugger.h"
#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/display/aggregation/surface_aggregator_util.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/check.h"
#include "platform/base/strings/stringprintf.h"
#include "platform/cc/base/math_util.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gfx/geometry/rect_f.h"

namespace loom {
namespace {

bool IntersectsAny(const gfx::Rect& rect, const gfx::Rect& a, const gfx::Rect& b,
                   const gfx::Rect& c) {
  return rect.Intersects(a) || rect.Intersects(b) || rect.Intersects(c);
}

// Most passes have no filters, which tells without a call.
bool MovesPixels(const cc::FilterOperations& filters) {
  return !filters.IsEmpty() && filters.HasFilterThatMovesPixels();
}

// The quad's rect grown by how far the filters may move pixels, in the quad's target space.
gfx::Rect ExpandedByFilters(const DrawQuad& quad, const cc::FilterOperations& filters) {
  gfx::RectF rect(quad.rect);
  rect.Outset(filters.MaximumPixelMovement());
  return cc::MathUtil::MapEnclosingClippedRect(quad.shared_quad_state->quad_to_target_transform,
                                               gfx::ToEnclosingRect(rect));
}

}  // namespace

gfx::Rect SurfaceAggregator::PrewalkSurface(ResolvedFrameData& resolved_frame,
                                            ResolvedPassData* embedder_pass,
                                            const gfx::Rect& damage_from_parent,
                                            PrewalkResult& result) {
  Surface* surface = resolved_frame.surface();
  const SurfaceId& surface_id = surface->surface_id();
  // Already on the path: a cycle.
  if (IsOnPath(surface_id)) return gfx::Rect();
  AddContainedSurface(*surface);
  if (const std::optional<uint32_t> node = resolved_frame.plan_node(plans_made_))
    plan_nodes_[*node].prewalked = true;
  if (!resolved_frame.is_valid()) return gfx::Rect();

  DebugLogSurface(*surface, resolved_frame.WillDraw());
  ++stats().prewalked_surface_count;
  ResolvedPassData& root_pass = resolved_frame.GetRootRenderPassData();
  if (embedder_pass) embedder_pass->aggregation().embedded_passes.insert(&root_pass);

  gfx::Rect damage = DamageRectForSurface(resolved_frame, /*include_per_quad_damage=*/true);
  referenced_surfaces_.push_back(surface_id);
  // Built once: an identity transform is sixteen stores.
  static const gfx::Transform kIdentity;
  damage.Union(PrewalkRenderPass(resolved_frame, root_pass, damage, damage_from_parent, kIdentity,
                                 embedder_pass, result));
  if (embedder_pass && root_pass.aggregation().has_damage_from_contributing_content)
    embedder_pass->aggregation().has_damage_from_contributing_content = true;

  if (!damage.IsEmpty()) {
    gfx::Rect damage_told = damage;
    if (IsRootSurface(surface)) {
      // The display's damage is in display space; the surface hears it in its own.
      damage = cc::MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(root_surface_transform_,
                                                                       damage);
      gfx::Transform inverse;
      (void)root_surface_transform_.GetInverse(&inverse);
      damage_told = cc::MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(inverse, damage);
    }
    surface->NotifyAggregatedDamage(damage_told, expected_display_time_);
  }

  // The plan took those of the surfaces it met.
  if (!IsPlanned(resolved_frame)) surface->TakeCopyOutputRequestsFromClient();
  if (surface->IsVideoCaptureOnFromClient()) result.video_capture_enabled = true;
  if (de_jelly_enabled_ && surface->HasUndrawnActiveFrame()) new_frame_surfaces_.insert(surface_id);
  // A held frame is not shown: it is drawn when its client has paid for it.
  if (root_pass.aggregation().will_draw && resolved_frame.kept_drawing() != KeptDrawing::kHold)
    surface->OnWillBeDrawn();

  const CompositorFrameMetadata& metadata = surface->GetActiveOrInterpolatedFrame().metadata;
  for (const SurfaceRange& range : metadata.referenced_surfaces) {
    referenced_ranges_by_frame_sink_[range.end().frame_sink_id()].push_back(range);
    if (range.HasDifferentFrameSinkIds() && range.start())
      referenced_ranges_by_frame_sink_[range.start()->frame_sink_id()].push_back(range);
  }
  PrewalkReferencedSurfaces(*surface, result);

  for (ResolvedPassData& resolved_pass : resolved_frame.resolved_passes()) {
    if (resolved_pass.render_pass().copy_requests.empty()) continue;
    has_copy_requests_ = true;
    MarkAndPropagateCopyRequestPasses(resolved_pass);
  }
  referenced_surfaces_.pop_back();

  if (!damage.IsEmpty() && metadata.may_contain_video) result.may_contain_video = true;
  result.content_color_usage = std::max(result.content_color_usage, metadata.content_color_usage);
  return damage;
}

// Surfaces that the frame references without drawing them are walked so that their copy
// requests are found; their damage does not count.
void SurfaceAggregator::PrewalkReferencedSurfaces(const Surface& surface, PrewalkResult& result) {
  // Both in id order: each reference is searched for past the one before, or found again where
  // a walk of one added to the contained surfaces.
  auto contained = contained_surfaces_.begin();
  for (const SurfaceId& referenced_id : surface.active_referenced_surfaces()) {
    contained = surface_aggregator_util::LowerBoundFrom(
        contained, contained_surfaces_.end(), referenced_id,
        [](const auto& entry, const SurfaceId& id) { return entry.first < id; });
    if (contained != contained_surfaces_.end() && contained->first == referenced_id) continue;
    result.undrawn_surfaces.insert(referenced_id);
    if (ResolvedFrameData* referenced = GetResolvedFrame(referenced_id)) {
      PrewalkSurface(*referenced, nullptr, gfx::Rect(), result);
      contained = contained_surfaces_.lower_bound(referenced_id);
    }
  }
}

gfx::Rect SurfaceAggregator::PrewalkRenderPass(ResolvedFrameData& resolved_frame,
                                               ResolvedPassData& resolved_pass,
                                               const gfx::Rect& surface_damage_in_root,
                                               const gfx::Rect& damage_from_parent,
                                               const gfx::Transform& transform_to_root_pass,
                                               const ResolvedPassData* embedder_pass,
                                               PrewalkResult& result) {
  const CompositorRenderPass& render_pass = resolved_pass.render_pass();
  if (MovesPixels(render_pass.backdrop_filters)) has_pixel_moving_backdrop_filter_ = true;

  AggregationPassData& pass_data = resolved_pass.aggregation();
  const bool filters_move_pixels = MovesPixels(render_pass.filters);
  if (embedder_pass) {
    const AggregationPassData& embedder_data = embedder_pass->aggregation();
    pass_data.will_draw |= embedder_data.will_draw;
    pass_data.in_cached_render_pass |= embedder_data.in_cached_render_pass;
    pass_data.in_pixel_moving_filter_pass |= embedder_data.in_pixel_moving_filter_pass;
  }
  // A drawing the display keeps is drawn whole, whatever the root damage.
  pass_data.in_cached_render_pass |=
      render_pass.cache_render_pass ||
      (resolved_pass.is_root() && resolved_frame.kept_drawing() != KeptDrawing::kNone);
  pass_data.in_pixel_moving_filter_pass |= filters_move_pixels;
  pass_data.has_damage_from_contributing_content |=
      render_pass.has_damage_from_contributing_content;

  gfx::Rect surface_damage = surface_damage_in_root;
  if (!surface_damage.IsEmpty()) {
    // Most passes are placed by whole pixels, under which the damage only moves.
    std::optional<gfx::Rect> moved;
    if (transform_to_root_pass.IsIdentityOrTranslation()) {
      moved = surface_aggregator_util::MovedByInverseWholeTranslation(transform_to_root_pass,
                                                                      surface_damage);
    }
    gfx::Transform inverse;
    if (moved) {
      surface_damage = *moved;
    } else if (transform_to_root_pass.GetInverse(&inverse)) {
      surface_damage = cc::MathUtil::ProjectEnclosingClippedRect(inverse, surface_damage);
    }
  }

  gfx::Rect damage;
  const std::vector<DrawQuad*>& embedding_quads = resolved_pass.embedding_quads();
  // Those left out by the client's cost budget are not drawn.
  const auto left_out = static_cast<std::ptrdiff_t>(embedding_quads.size() -
                                                    resolved_pass.budget_cut().kept_embedding_quads);
  for (auto it = embedding_quads.rbegin() + left_out; it != embedding_quads.rend(); ++it) {
    DrawQuad* quad = *it;
    const SharedQuadState& state = *quad->shared_quad_state;
    gfx::Rect quad_damage;
    if (quad->material == DrawQuad::Material::kCompositorRenderPass) {
      auto* pass_quad = static_cast<CompositorRenderPassDrawQuad*>(quad);
      ResolvedPassData& child_pass = resolved_frame.GetRenderPassDataById(pass_quad->render_pass_id);
      const CompositorRenderPass& child_render_pass = child_pass.render_pass();
      const gfx::Rect rect_in_pass =
          cc::MathUtil::MapEnclosingClippedRect(state.quad_to_target_transform, quad->rect);
      if (IntersectsAny(rect_in_pass, damage, damage_from_parent, surface_damage)) {
        pass_quad->intersects_damage_under = true;
        // A backdrop filter that moves pixels redraws all of the quad from what is under it.
        if (MovesPixels(child_render_pass.backdrop_filters)) {
          damage.Union(rect_in_pass);
          if (rect_in_pass.Intersects(damage_from_parent)) damage.Union(damage_from_parent);
          if (rect_in_pass.Intersects(surface_damage)) damage.Union(surface_damage);
        }
      }
      if (MovesPixels(child_render_pass.filters)) {
        const gfx::Rect expanded = ExpandedByFilters(*quad, child_render_pass.filters);
        if (IntersectsAny(expanded, damage, damage_from_parent, surface_damage))
          damage.Union(expanded);
      }
      pass_data.embedded_passes.insert(&child_pass);
      quad_damage = PrewalkRenderPass(
          resolved_frame, child_pass, surface_damage_in_root, gfx::Rect(),
          transform_to_root_pass * state.quad_to_target_transform, &resolved_pass, result);
      if (child_pass.aggregation().has_damage_from_contributing_content)
        pass_data.has_damage_from_contributing_content = true;
    } else {
      gfx::Rect damage_under = damage;
      damage_under.Union(damage_from_parent);
      damage_under.Union(surface_damage);
      const auto position = static_cast<size_t>(embedding_quads.rend() - it - 1);
      quad_damage =
          PrewalkSurfaceQuad(resolved_frame, resolved_pass, *SurfaceDrawQuad::MaterialCast(quad),
                             ResolutionOf(resolved_pass, position), damage_under, result);
    }

    if (clip_prewalk_damage_) quad_damage.Intersect(quad->visible_rect);
    if (quad_damage.IsEmpty()) continue;
    gfx::Rect damage_in_pass = cc::MathUtil::MapEnclosingClippedRectIgnoringError(
        state.quad_to_target_transform, quad_damage, 0.001f);
    if (state.clip_rect) damage_in_pass.Intersect(*state.clip_rect);
    damage.Union(damage_in_pass);
  }

  if (!damage.IsEmpty()) {
    if (filters_move_pixels) damage.Union(render_pass.output_rect);
    if (clip_prewalk_damage_) damage.Intersect(render_pass.output_rect);
  }
  return damage;
}

gfx::Rect SurfaceAggregator::PrewalkSurfaceQuad(
    ResolvedFrameData& resolved_frame, ResolvedPassData& resolved_pass, const SurfaceDrawQuad& quad,
    const QuadResolution& resolution, const gfx::Rect& damage_under, PrewalkResult& result) {
  if (resolution.closes_cycle) return gfx::Rect();
  ResolvedFrameData* embedded = resolution.frame;
  if (!embedded) return quad.rect;

  gfx::Rect quad_damage;
  // A fallback shown in place of the surface the quad wants.
  if (embedded->surface_id() != quad.surface_range.end()) quad_damage = quad.rect;

  const Surface& embedded_surface = *embedded->surface();
  float x_scale = 1.f;
  float y_scale = 1.f;
  if (quad.stretch_content_to_fill_bounds) {
    const gfx::Size& size = embedded_surface.size_in_pixels();
    if (!size.IsEmpty() && !quad.rect.IsEmpty()) {
      x_scale = ContentScale(static_cast<float>(quad.rect.width()), static_cast<float>(size.width()));
      y_scale =
          ContentScale(static_cast<float>(quad.rect.height()), static_cast<float>(size.height()));
    }
  } else {
    x_scale = y_scale = ContentScale(resolved_frame.surface()->device_scale_factor(),
                                     embedded_surface.device_scale_factor());
  }

  // Damage under the quad matters to the embedded content only when it is drawn straight
  // into this pass.
  gfx::Rect damage_to_child;
  if (CanPotentiallyMergePass(quad) && !damage_under.IsEmpty()) {
    const gfx::Transform& to_target = quad.shared_quad_state->quad_to_target_transform;
    // Most surfaces are placed unscaled by whole pixels, under which the damage only moves.
    std::optional<gfx::Rect> moved;
    if (x_scale == 1.f && y_scale == 1.f && to_target.IsIdentityOrTranslation())
      moved = surface_aggregator_util::MovedByInverseWholeTranslation(to_target, damage_under);
    if (moved) {
      damage_to_child = *moved;
    } else {
      gfx::Transform inverse;
      (void)to_target.GetInverse(&inverse);
      inverse.PostScale(1.f / x_scale, 1.f / y_scale);
      damage_to_child = cc::MathUtil::ProjectEnclosingClippedRect(inverse, damage_under);
    }
  }

  quad_damage.Union(gfx::ScaleToEnclosingRect(
      PrewalkSurface(*embedded, &resolved_pass, damage_to_child, result), x_scale, y_scale));
  if (!quad_damage.IsEmpty())
    resolved_pass.aggregation().has_damage_from_contributing_content = true;
  return quad_damage;
}

gfx::Rect SurfaceAggregator::DamageRectForSurface(const ResolvedFrameData& resolved_frame,
                                                  bool include_per_quad_damage) const {
  // Held, the surface shows what it showed; drawn again, all it shows may have changed since.
  if (resolved_frame.kept_drawing() == KeptDrawing::kHold) return gfx::Rect();
  if (resolved_frame.was_held()) return resolved_frame.GetOutputRect();
  const Surface& surface = *resolved_frame.surface();
  const uint64_t frame_index = surface.GetActiveFrameIndex();
  if (surface.HasSurfaceAnimationDamage()) return resolved_frame.GetOutputRect();

  auto it = previous_contained_surfaces_.find(surface.surface_id());
  if (it != previous_contained_surfaces_.end() && it->second == frame_index &&
      !resolved_frame.cut_changed()) {
    return gfx::Rect();
  }

  // The surface whose frame this one replaced: itself (found already), or the surface it took
  // over from.
  if (surface.previous_frame_surface_id() != surface.surface_id())
    it = previous_contained_surfaces_.find(surface.previous_frame_surface_id());
  if (it != previous_contained_surfaces_.end() && it->second == frame_index - 1 &&
      !CutMayHideDamage(resolved_frame))
    return resolved_frame.GetDamageRect(include_per_quad_damage);
  return resolved_frame.GetOutputRect();
}

bool SurfaceAggregator::CutMayHideDamage(const ResolvedFrameData& resolved_frame) const {
  if (resolved_frame.cut_may_hide_damage()) return true;
  const Surface& surface = *resolved_frame.surface();
  if (surface.previous_frame_surface_id() == surface.surface_id()) return false;
  // The frame before was another surface's, cut in that surface's record.
  const Surface* previous = manager_->GetSurfaceForId(surface.previous_frame_surface_id());
  const auto it = previous ? resolved_frames_.find(previous) : resolved_frames_.end();
  return it != resolved_frames_.end() && it->second.surface_id() == previous->surface_id() &&
         (it->second.over_budget() || it->second.kept_drawing() == KeptDrawing::kHold);
}

void SurfaceAggregator::AddContainedSurface(Surface& surface) {
  auto [contained, inserted] = contained_surfaces_.try_emplace(surface.surface_id());
  contained->second = surface.GetActiveFrameIndex();
  // At the same place as in the map, so that the list stays in id order.
  if (inserted) {
    contained_surface_list_.insert(
        contained_surface_list_.begin() + (contained - contained_surfaces_.begin()), &surface);
  }
}

bool SurfaceAggregator::CollectContainedFrameSinks() {
  // In id order, a frame sink's surfaces come together: one walk finds each one's largest id.
  // Emptied when the last aggregation ended; only its storage is taken.
  FrameSinkIdMap::container_type frame_sinks = std::move(contained_frame_sinks_).extract();
  for (const auto& [surface_id, frame_index] : contained_surfaces_) {
    if (frame_sinks.empty() || frame_sinks.back().first != surface_id.frame_sink_id())
      frame_sinks.emplace_back(surface_id.frame_sink_id(), LocalSurfaceId());
    LocalSurfaceId& largest = frame_sinks.back().second;
    largest = std::max(largest, surface_id.local_surface_id());
  }
  // Both in id order: one walk finds a sink not drawn the frame before.
  bool added = false;
  auto previous = previous_contained_frame_sinks_.begin();
  for (const auto& [frame_sink_id, largest] : frame_sinks) {
    while (previous != previous_contained_frame_sinks_.end() && previous->first < frame_sink_id)
      ++previous;
    if (previous == previous_contained_frame_sinks_.end() || previous->first != frame_sink_id) {
      added = true;
      break;
    }
  }
  // Sorted and unique already; the storage goes back to the map.
  contained_frame_sinks_.replace(std::move(frame_sinks));
  return added;
}

void SurfaceAggregator::MarkAndPropagateCopyRequestPasses(ResolvedPassData& resolved_pass) {
  if (resolved_pass.aggregation().in_copy_request_pass) return;
  resolved_pass.aggregation().in_copy_request_pass = true;
  for (ResolvedPassData* embedded : resolved_pass.aggregation().embedded_passes)
    MarkAndPropagateCopyRequestPasses(*embedded);
}

void SurfaceAggregator::DebugLogSurface(const Surface& surface, bool will_draw) {
  if (!LoomDebugger::enabled()) return;
  static LoomDebugger::StaticSource source("aggregator.surface.log", __FILE__, __LINE__,
                                           "DebugLogSurface");
  if (!source.active) return;
  LoomDebugger::GetInstance()->AddLogMessage(
      base::StringPrintf("D%d - %s, %s draws=%s", static_cast<int>(referenced_surfaces_.size()),
                         surface.surface_id().ToString().c_str(),
                         surface.size_in_pixels().ToString().c_str(),
                         will_draw ? "true" : "false"),
      &source, LoomDebugger::DrawOption());
}

bool SurfaceAggregator::IsOnPath(const SurfaceId& surface_id) const {
  return std::find(referenced_surfaces_.begin(), referenced_surfaces_.end(), surface_id) !=
         referenced_surfaces_.end();
}

bool SurfaceAggregator::CanPotentiallyMergePass(const SurfaceDrawQuad& quad) {
  const SharedQuadState& state = *quad.shared_quad_state;
  // A delta that is not a number is not 0. Merged quads keep their own blend modes: a surface
  // blended into what lies under it is blended whole, from a pass of its own.
  return quad.allow_merge && std::abs(1.f - state.opacity) <= 0.001f &&
         state.de_jelly_delta_y == 0.f && state.blend_mode == SkBlendMode::kSrcOver;
}

}  // namespace loom
