// De-jelly: content that a client marks with a vertical delta is skewed against the movement,
// in place or through a pass of its own that is drawn skewed under a common clip.

#include <algorithm>
#include <cmath>
#include <utility>

#include "loom/service/display/aggregation/surface_aggregator.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/settings/features.h"
#include "platform/gfx/geometry/angle_conversions.h"
#include "platform/gfx/geometry/insets.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gfx/geometry/rect_f.h"

namespace loom {
namespace {

// Skews along y by an angle in degrees: a point (x, y) goes to (x, y + x * tan(skew)), so the
// column x = 0 stays and the shift grows to the right.
gfx::Transform SkewTransform(float skew) {
  gfx::Transform transform;
  transform.Skew(0, skew);
  return transform;
}

// A delta that is not a number is not 0.
bool HasDelta(const SharedQuadState& state) { return !(state.de_jelly_delta_y == 0.f); }

// Copies the run of quads that share the current quad's state into `pass`, where they refer
// to the state appended last.
void CopyGroup(QuadList::Iterator* quad, const QuadList::Iterator& end,
               AggregatedRenderPass* pass) {
  // The run is told by the state's address, not its value. On entry the iterator must not be at
  // `end`; on return it stands at the next state's first quad or at `end`, which is how
  // HandleDeJelly() advances.
  const SharedQuadState* state = (*quad)->shared_quad_state;
  for (; *quad != end && (*quad)->shared_quad_state == state; ++*quad) {
    const DrawQuad* current = **quad;
    if (current->material == DrawQuad::Material::kAggregatedRenderPass) {
      const auto* pass_quad = AggregatedRenderPassDrawQuad::MaterialCast(current);
      pass->CopyFromAndAppendRenderPassDrawQuad(pass_quad, pass_quad->render_pass_id);
    } else {
      pass->CopyFromAndAppendDrawQuad(current);
    }
  }
}

}  // namespace

// Rebuilds the root pass, the last in the list, group by group in the old drawing order. The skew
// and the union of the clips are found first, since both must be known before a group is placed.
void SurfaceAggregator::HandleDeJelly() {
  TRACE_EVENT0("loom", "SurfaceAggregator::HandleDeJelly");
  // The early exits come before the root is taken out of the list, because SetLastFrameHadJelly()
  // may damage the root it finds at the back.
  if (!DeJellyActive()) {
    SetLastFrameHadJelly(false);
    return;
  }

  const float screen_width = DeJellyScreenWidth();
  float skew = 0.f;
  gfx::Rect jelly_clip;
  for (const SharedQuadState* state : dest_pass_list_->back()->shared_quad_state_list) {
    if (!HasDelta(*state)) continue;
    if (state->clip_rect) jelly_clip.Union(*state->clip_rect);
    // With a screen width of 1000, a delta of 34.92 gives about 2 degrees. A NaN angle adds no
    // magnitude, as std::max() then keeps its first argument, so a frame with no other delta ends
    // at a skew of 0.
    const float angle = gfx::RadToDeg(std::atan2(state->de_jelly_delta_y, screen_width));
    // The largest angle, with the sign of the last one.
    skew = std::copysign(std::max(std::abs(skew), std::abs(angle)), angle);
  }
  if (skew == 0.f) {
    SetLastFrameHadJelly(false);
    return;
  }
  last_frame_had_jelly_ = true;

  // The old root has to live until the function ends: the iterators and states read below point
  // into it. It leaves the list here so that the jelly passes pushed meanwhile stand before the
  // new root.
  std::unique_ptr<AggregatedRenderPass> old_root = std::move(dest_pass_list_->back());
  dest_pass_list_->pop_back();
  std::unique_ptr<AggregatedRenderPass> new_root = old_root->Copy(old_root->id);
  new_root->copy_requests = std::move(old_root->copy_requests);

  std::unique_ptr<AggregatedRenderPass> jelly_pass;
  SkBlendMode jelly_blend_mode = SkBlendMode::kSrcOver;
  float jelly_opacity = 1.f;
  auto it = old_root->quad_list.begin();
  const auto end = old_root->quad_list.end();
  while (it != end) {
    const SharedQuadState& state = *it->shared_quad_state;
    const bool has_delta = HasDelta(state);
    if (jelly_pass) {
      // A pass is drawn with one blend mode and opacity, so only source-over groups share one.
      // Anything else first closes the open pass, which keeps the drawing order.
      if (has_delta && jelly_blend_mode == SkBlendMode::kSrcOver &&
          state.blend_mode == SkBlendMode::kSrcOver && state.clip_rect) {
        CreateDeJellyRenderPassQuads(&it, end, jelly_clip, jelly_pass.get());
        continue;
      }
      AppendDeJellyRenderPass(skew, jelly_clip, jelly_opacity, jelly_blend_mode, new_root.get(),
                              std::move(jelly_pass));
      jelly_pass = nullptr;
    }
    // In place, the clip stays upright while the content is skewed; inside a pass the clip is
    // skewed along with it. A clip equal to the jelly clip has no inner edge to move, so it opens
    // no pass.
    if (has_delta && state.clip_rect && *state.clip_rect != jelly_clip) {
      jelly_pass = std::make_unique<AggregatedRenderPass>(1, 1);
      jelly_pass->SetNew(render_pass_id_generator_.GenerateNextId(), gfx::Rect(), gfx::Rect(),
                         SkewTransform(skew));
      jelly_blend_mode = state.blend_mode;
      // A group with another blend mode hands its opacity to the pass: multiply at 0.5 becomes a
      // pass drawn at 0.5 with contents at 1. Source-over groups keep their own opacities inside a
      // pass drawn at 1.
      jelly_opacity = state.blend_mode == SkBlendMode::kSrcOver ? 1.f : state.opacity;
      CreateDeJellyRenderPassQuads(&it, end, jelly_clip, jelly_pass.get());
      continue;
    }
    CreateDeJellyNormalQuads(&it, end, new_root.get(), has_delta ? skew : 0.f);
  }
  if (jelly_pass) {
    AppendDeJellyRenderPass(skew, jelly_clip, jelly_opacity, jelly_blend_mode, new_root.get(),
                            std::move(jelly_pass));
  }
  dest_pass_list_->push_back(std::move(new_root));
}

void SurfaceAggregator::SetLastFrameHadJelly(bool had_jelly) {
  // The first frame without jelly redraws everything the skew had moved.
  if (last_frame_had_jelly_ && !had_jelly) {
    AggregatedRenderPass& root_pass = *dest_pass_list_->back();
    root_pass.damage_rect = root_pass.output_rect;
  }
  last_frame_had_jelly_ = had_jelly;
}

void SurfaceAggregator::CreateDeJellyNormalQuads(QuadList::Iterator* quad,
                                                 const QuadList::Iterator& end,
                                                 AggregatedRenderPass* root_pass, float skew) {
  SharedQuadState* state = root_pass->CreateAndAppendSharedQuadState();
  *state = *(*quad)->shared_quad_state;
  // Multiplied from the left, the skew acts after the quad's own transform, in the target's space,
  // so separate groups follow one common slope.
  if (skew != 0.f)
    state->quad_to_target_transform = SkewTransform(skew) * state->quad_to_target_transform;
  CopyGroup(quad, end, root_pass);
}

// Adds one group to an open jelly pass and grows the pass's output rect around it. The group's
// state must have a clip, which both call sites check.
void SurfaceAggregator::CreateDeJellyRenderPassQuads(QuadList::Iterator* quad,
                                                     const QuadList::Iterator& end,
                                                     const gfx::Rect& jelly_clip,
                                                     AggregatedRenderPass* render_pass) {
  const DrawQuad& first = ***quad;
  const SharedQuadState& source_state = *first.shared_quad_state;
  const gfx::Rect& clip = *source_state.clip_rect;
  const int max_height = static_cast<int>(MaxDeJellyHeight());
  // A clip is extended only where it reaches the jelly clip's top or bottom. For a jelly clip (0,
  // 0, 50, 50) and a height of 2, (0, 0, 50, 20) becomes (0, -2, 50, 22), while (0, 20, 50, 20)
  // stays as it is.
  const int top = clip.y() <= jelly_clip.y() ? max_height : 0;
  const int bottom = clip.bottom() >= jelly_clip.bottom() ? max_height : 0;
  const gfx::Insets reach = gfx::Insets::TLBR(-top, 0, -bottom, 0);

  gfx::RectF bounds(source_state.visible_quad_layer_rect);
  if (first.material == DrawQuad::Material::kAggregatedRenderPass) {
    const AggregatedRenderPassId drawn_id =
        AggregatedRenderPassDrawQuad::MaterialCast(&first)->render_pass_id;
    for (const std::unique_ptr<AggregatedRenderPass>& pass : *dest_pass_list_) {
      if (pass->id != drawn_id) continue;
      // Filters may draw beyond the quad.
      bounds =
          gfx::RectF(pass->filters.MapRect(source_state.visible_quad_layer_rect, gfx::Transform()));
      break;
    }
  }
  gfx::Rect rect = gfx::ToEnclosingRect(source_state.quad_to_target_transform.MapRect(bounds));
  rect.Inset(reach);
  // UnionRects() ignores an empty operand, so the first group alone sets the rect of a new pass.
  render_pass->output_rect = gfx::UnionRects(render_pass->output_rect, rect);
  render_pass->damage_rect = render_pass->output_rect;

  SharedQuadState* state = render_pass->CreateAndAppendSharedQuadState();
  *state = source_state;
  // The pass is drawn with the opacity and blend mode; its contents plainly.
  if (source_state.blend_mode != SkBlendMode::kSrcOver) {
    state->opacity = 1.f;
    state->blend_mode = SkBlendMode::kSrcOver;
  }
  state->clip_rect->Inset(reach);
  CopyGroup(quad, end, render_pass);
}

void SurfaceAggregator::AppendDeJellyRenderPass(float skew, const gfx::Rect& jelly_clip,
                                                float opacity, SkBlendMode blend_mode,
                                                AggregatedRenderPass* root_pass,
                                                std::unique_ptr<AggregatedRenderPass> render_pass) {
  const gfx::Rect& output_rect = render_pass->output_rect;
  SharedQuadState* state = root_pass->CreateAndAppendSharedQuadState();
  // The jelly clip applies in the root's space and is not skewed with the pass, so the outer edges
  // stay straight.
  state->SetAll(gfx::Transform(), output_rect, output_rect, gfx::MaskFilterInfo(), jelly_clip,
                /*are_contents_opaque=*/false, opacity, blend_mode, /*sorting_context_id=*/0);
  auto* quad = root_pass->CreateAndAppendDrawQuad<AggregatedRenderPassDrawQuad>();
  quad->SetNew(state, output_rect, output_rect, render_pass->id, ResourceId(), gfx::RectF(),
               gfx::Size(), gfx::Vector2dF(), gfx::PointF(),
               gfx::RectF(gfx::SizeF(output_rect.size())), /*force_anti_aliasing_off=*/false,
               /*backdrop_filter_quality=*/1.f);
  state->quad_to_target_transform = SkewTransform(skew);
  dest_pass_list_->push_back(std::move(render_pass));
}

}  // namespace loom
