/*
 * Draws each polygon of a walk by moving it from target space back to its quad's layer space and
 * passing it to the renderer with the walk's scissor.
 */
#include "loom/service/display/bsp_walk_action.h"

#include "loom/service/display/direct_renderer.h"
#include "loom/service/display/draw_polygon.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/gfx/geometry/transform.h"

namespace loom {

BspWalkActionDrawPolygon::BspWalkActionDrawPolygon(DirectRenderer* renderer,
                                                   const gfx::Rect& scissor, bool requires_scissor)
    : renderer_(renderer), scissor_(scissor), requires_scissor_(requires_scissor) {}

void BspWalkActionDrawPolygon::operator()(DrawPolygon* polygon) {
  gfx::Transform inverse;
  // A quad whose transform has no inverse has no layer space to draw it in.
  if (!polygon->source_quad()->shared_quad_state->quad_to_target_transform.GetInverse(&inverse)) {
    return;
  }
  // Changes the tree's own polygon in place, so each polygon can be passed here only once; a
  // second call would apply the inverse again.
  polygon->TransformToLayerSpace(inverse);
  renderer_->DoDrawPolygon(*polygon, scissor_, requires_scissor_);
}

}  // namespace loom
