#ifndef PLATFORM_FRAME_QUADS_COMPOSITOR_RENDER_PASS_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_COMPOSITOR_RENDER_PASS_DRAW_QUAD_H_

#include "platform/frame/ids/compositor_render_pass_id.h"
#include "platform/frame/quads/typed_render_pass_draw_quad.h"

namespace loom {

// Draws the output of another pass of the same client frame.
class CompositorRenderPassDrawQuad final
    : public TypedRenderPassDrawQuad<CompositorRenderPassDrawQuad, CompositorRenderPassId,
                                     DrawQuad::Material::kCompositorRenderPass> {};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_COMPOSITOR_RENDER_PASS_DRAW_QUAD_H_
