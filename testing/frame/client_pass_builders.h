/*
 * Appends passes, shared states and quads to a compositor frame. The order of calls matters:
 * AddPass first, then AddState on that pass, then its quads. The quad functions take the last
 * state in the pass's list, so at least one must exist, and a further AddState applies only to
 * quads added after it.
 */
#ifndef TESTING_FRAME_CLIENT_PASS_BUILDERS_H_
#define TESTING_FRAME_CLIENT_PASS_BUILDERS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"

// Builds a client's passes quad by quad, each quad under the pass's last state.
namespace loom::client_pass_builders {

// `rect` serves as both output and damage, so the whole pass counts as changed. The frame owns the
// pass through a unique pointer, so the returned pointer stays valid when more passes are added.
inline CompositorRenderPass* AddPass(CompositorFrame& frame, uint64_t id, const gfx::Rect& rect) {
  auto pass = CompositorRenderPass::Create();
  pass->SetNew(CompositorRenderPassId::FromUnsafeValue(id), rect, rect, gfx::Transform());
  frame.render_pass_list.push_back(std::move(pass));
  return frame.render_pass_list.back().get();
}

// `rect` is both the layer's and its visible rect, and nullopt for `clip` means no clipping. The
// returned state can still be adjusted before quads are added.
inline SharedQuadState* AddState(CompositorRenderPass* pass, const gfx::Rect& rect,
                                 const gfx::Transform& transform = gfx::Transform(),
                                 const std::optional<gfx::Rect>& clip = std::nullopt) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(transform, rect, rect, gfx::MaskFilterInfo(), clip,
                /*are_contents_opaque=*/true, /*opacity=*/1.f, SkBlendMode::kSrcOver, 0);
  return state;
}

inline void AddSolidQuad(CompositorRenderPass* pass, const gfx::Rect& rect, SkColor color) {
  pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(pass->shared_quad_state_list.back(),
                                                              rect, rect, color, false);
}

// `drawn_id` is the id given to AddPass for the pass to draw; nothing here checks that the frame
// has such a pass.
inline void AddPassQuad(CompositorRenderPass* pass, const gfx::Rect& rect, uint64_t drawn_id) {
  pass->CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>()->SetNew(
      pass->shared_quad_state_list.back(), rect, rect,
      CompositorRenderPassId::FromUnsafeValue(drawn_id), ResourceId(), gfx::RectF(), gfx::Size(),
      gfx::Vector2dF(), gfx::PointF(), gfx::RectF(rect), false, 1.f);
}

}  // namespace loom::client_pass_builders

#endif  // TESTING_FRAME_CLIENT_PASS_BUILDERS_H_
