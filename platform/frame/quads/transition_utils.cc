/*
 * Copies a render pass through a quad filter, and works out how opaque each pass ends up once the
 * passes that draw it are taken into account. The copy runs forward over the quads and keeps the
 * right shared state last in the new pass. The opacity walk runs backward over the passes, which
 * must be ordered with a pass before those that draw it, so that a drawer's result is ready when
 * it is needed.
 */
#include "platform/frame/quads/transition_utils.h"

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "platform/frame/quads/compositor_render_pass_draw_quad.h"

namespace loom {

// static
std::unique_ptr<CompositorRenderPass> TransitionUtils::CopyPassWithQuadFiltering(
    const CompositorRenderPass& source_pass, const FilterCallback& filter) {
  // The counts fit a copy that keeps each quad; they are no limit, since the filter may append
  // more.
  auto copy = CompositorRenderPass::Create(source_pass.shared_quad_state_list.size(),
                                           source_pass.quad_list.size());
  copy->SetAll(source_pass.id, source_pass.output_rect, source_pass.damage_rect,
               source_pass.transform_to_root_target, source_pass.filters,
               source_pass.backdrop_filters, source_pass.backdrop_filter_bounds,
               source_pass.subtree_capture_id, source_pass.subtree_size,
               source_pass.shared_element_resource_id, source_pass.has_transparent_background,
               source_pass.cache_render_pass, source_pass.has_damage_from_contributing_content,
               source_pass.generate_mipmap, source_pass.has_per_quad_damage);

  const SharedQuadState* copied_from = nullptr;
  const SharedQuadState* copied_state = nullptr;
  for (const DrawQuad* quad : source_pass.quad_list) {
    // The filter may have appended states of its own since the last copy.
    const bool last_state_is_ours = !copy->shared_quad_state_list.empty() &&
                                    copy->shared_quad_state_list.back() == copied_state;
    // Consecutive quads on one source state share one copied state. A new copy is made when the
    // source state changes or when the filter has put its own state at the end.
    if (quad->shared_quad_state != copied_from || !last_state_is_ours) {
      SharedQuadState* state = copy->CreateAndAppendSharedQuadState();
      *state = *quad->shared_quad_state;
      copied_from = quad->shared_quad_state;
      copied_state = state;
    }
    // The state is copied before the filter runs, so a replacement quad can use it. If the quad is
    // dropped with no replacement, the state stays in the copy.
    if (filter.Run(*quad, *copy)) continue;
    copy->CopyFromAndAppendDrawQuad(quad);
  }
  return copy;
}

TransitionUtils::AccumulatedOpacities::AccumulatedOpacities(
    const std::vector<std::unique_ptr<CompositorRenderPass>>& render_passes) {
  // Walking back from the root, the first drawer of each pass id among the passes walked so
  // far, with the index of its pass; a drawer's own opacity is known by then.
  std::map<CompositorRenderPassId, std::pair<float, size_t>> drawers;
  // A pass that no later pass draws keeps this 1.
  std::vector<float> accumulated(render_passes.size(), 1.0f);
  // The test comes before the decrement, so three passes give i = 2, 1, 0 and an empty list gives
  // no step, without the unsigned index wrapping inside the loop.
  for (size_t i = render_passes.size(); i-- > 0;) {
    const CompositorRenderPass& pass = *render_passes[i];
    // Looked up before this pass's own quads are recorded, so that drawers come from later passes
    // alone.
    if (auto drawer = drawers.find(pass.id); drawer != drawers.end())
      accumulated[i] = drawer->second.first * accumulated[drawer->second.second];
    // Going backward with insert_or_assign lets the frontmost quad in the list overwrite those
    // after it. Earlier passes likewise overwrite later ones, so the entry left is the first
    // drawer after the pass being looked up.
    for (auto it = pass.quad_list.rbegin(); it != pass.quad_list.rend(); ++it) {
      if ((*it)->material != CompositorRenderPassDrawQuad::kMaterial) continue;
      const auto* quad = CompositorRenderPassDrawQuad::MaterialCast(*it);
      drawers.insert_or_assign(quad->render_pass_id,
                               std::make_pair(quad->shared_quad_state->opacity, i));
    }
  }
  std::vector<std::pair<CompositorRenderPassId, float>> opacities;
  opacities.reserve(render_passes.size());
  for (size_t i = 0; i < render_passes.size(); ++i)
    opacities.emplace_back(render_passes[i]->id, accumulated[i]);
  // The first pass of an id that appears twice counts.
  opacities_ = base::flat_map<CompositorRenderPassId, float>(std::move(opacities));
}

TransitionUtils::AccumulatedOpacities::~AccumulatedOpacities() = default;

float TransitionUtils::AccumulatedOpacities::Of(CompositorRenderPassId render_pass_id) const {
  auto it = opacities_.find(render_pass_id);
  return it == opacities_.end() ? 1.0f : it->second;
}

// static
float TransitionUtils::ComputeAccumulatedOpacity(
    const std::vector<std::unique_ptr<CompositorRenderPass>>& render_passes,
    CompositorRenderPassId render_pass_id) {
  // Walks the whole list for a single answer; a caller asking about several passes does better to
  // keep one AccumulatedOpacities.
  return AccumulatedOpacities(render_passes).Of(render_pass_id);
}

}  // namespace loom
