/*
 * Fills, casts and traces the quads that outline things for debugging. SetNew works out the
 * blending flag and hands over to SetAll, which stores what it is given.
 */
#include "platform/frame/quads/debug_border_draw_quad.h"

#include "platform/base/check.h"
#include "platform/base/trace_event/traced_value.h"

namespace loom {

void DebugBorderDrawQuad::SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                                 const gfx::Rect& visible_rect, SkColor color, int width) {
  // Alpha 255 gives needs_blending false; alpha 128 gives true.
  SetAll(shared_quad_state, rect, visible_rect, SkColorGetA(color) != SK_AlphaOPAQUE, color, width);
}

void DebugBorderDrawQuad::SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                                 const gfx::Rect& visible_rect, bool needs_blending, SkColor color,
                                 int width) {
  DrawQuad::SetAll(shared_quad_state, kMaterial, rect, visible_rect, needs_blending);
  this->color = color;
  this->width = width;
}

const DebugBorderDrawQuad* DebugBorderDrawQuad::MaterialCast(const DrawQuad* quad) {
  // static_cast checks nothing at run time, so the material is tested first. The quad must not be
  // null.
  CHECK(quad->material == kMaterial);
  return static_cast<const DebugBorderDrawQuad*>(quad);
}

void DebugBorderDrawQuad::ExtendValue(base::trace_event::TracedValue* value) const {
  value->SetInteger("color", color);
  value->SetInteger("width", width);
}

}  // namespace loom
