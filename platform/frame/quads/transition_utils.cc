#include "platform/frame/quads/transition_utils.h"

#include <cstddef>

#include "platform/frame/quads/compositor_render_pass_draw_quad.h"

namespace loom {

namespace {

// The first quad after position `from` that draws `render_pass_id`, with the index of its pass.
const CompositorRenderPassDrawQuad* FindDrawingQuad(
    const std::vector<std::unique_ptr<CompositorRenderPass>>& render_passes, size_t from,
    CompositorRenderPassId render_pass_id, size_t* pass_index) {
  for (size_t i = from; i < render_passes.size(); ++i) {
    for (const DrawQuad* quad : render_passes[i]->quad_list) {
      if (quad->material != CompositorRenderPassDrawQuad::kMaterial) continue;
      const auto* pass_quad = CompositorRenderPassDrawQuad::MaterialCast(quad);
      if (pass_quad->render_pass_id != render_pass_id) continue;
      *pass_index = i;
      return pass_quad;
    }
  }
  return nullptr;
}

}  // namespace

// static
std::unique_ptr<CompositorRenderPass> TransitionUtils::CopyPassWithQuadFiltering(
    const CompositorRenderPass& source_pass, const FilterCallback& filter) {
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
    if (quad->shared_quad_state != copied_from || !last_state_is_ours) {
      SharedQuadState* state = copy->CreateAndAppendSharedQuadState();
      *state = *quad->shared_quad_state;
      copied_from = quad->shared_quad_state;
      copied_state = state;
    }
    if (filter.Run(*quad, *copy)) continue;
    copy->CopyFromAndAppendDrawQuad(quad);
  }
  return copy;
}

// static
float TransitionUtils::ComputeAccumulatedOpacity(
    const std::vector<std::unique_ptr<CompositorRenderPass>>& render_passes,
    CompositorRenderPassId render_pass_id) {
  float opacity = 1.0f;
  size_t from = 0;
  // Each step moves to a later pass, so the walk ends within the list.
  for (;;) {
    size_t pass_index = 0;
    const CompositorRenderPassDrawQuad* quad =
        FindDrawingQuad(render_passes, from, render_pass_id, &pass_index);
    if (!quad) return opacity;
    opacity *= quad->shared_quad_state->opacity;
    render_pass_id = render_passes[pass_index]->id;
    from = pass_index + 1;
  }
}

}  // namespace loom
