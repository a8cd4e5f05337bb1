#ifndef PLATFORM_FRAME_QUADS_AGGREGATED_RENDER_PASS_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_AGGREGATED_RENDER_PASS_DRAW_QUAD_H_

#include "platform/frame/ids/aggregated_render_pass_id.h"
#include "platform/frame/quads/typed_render_pass_draw_quad.h"

namespace loom {

// Draws the output of another pass of the same aggregated frame.
class AggregatedRenderPassDrawQuad final
    : public TypedRenderPassDrawQuad<AggregatedRenderPassDrawQuad, AggregatedRenderPassId,
                                     DrawQuad::Material::kAggregatedRenderPass> {};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_AGGREGATED_RENDER_PASS_DRAW_QUAD_H_
