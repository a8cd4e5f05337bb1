/*
 * Fills in, downcasts and traces single-colour quads. SetNew works out the blending flag from the
 * colour's alpha and passes everything on to SetAll, which stores it.
 */
#include "platform/frame/quads/solid_color_draw_quad.h"

#include "platform/base/check.h"
#include "platform/base/trace_event/traced_value.h"

namespace loom {

void SolidColorDrawQuad::SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                                const gfx::Rect& visible_rect, SkColor color,
                                bool force_anti_aliasing_off) {
  // Any alpha below 0xFF asks for blending: 0x80FF0000 has alpha 0x80 and blends, while 0xFF000000
  // does not.
  SetAll(shared_quad_state, rect, visible_rect, SkColorGetA(color) != SK_AlphaOPAQUE, color,
         force_anti_aliasing_off);
}

void SolidColorDrawQuad::SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                                const gfx::Rect& visible_rect, bool needs_blending, SkColor color,
                                bool force_anti_aliasing_off) {
  // `needs_blending` goes to the base as given and is not compared with the colour's alpha.
  DrawQuad::SetAll(shared_quad_state, kMaterial, rect, visible_rect, needs_blending);
  this->color = color;
  this->force_anti_aliasing_off = force_anti_aliasing_off;
}

const SolidColorDrawQuad* SolidColorDrawQuad::MaterialCast(const DrawQuad* quad) {
  // Must come before the cast, which would otherwise accept a quad of another type unnoticed.
  CHECK(quad->material == kMaterial);
  return static_cast<const SolidColorDrawQuad*>(quad);
}

void SolidColorDrawQuad::ExtendValue(base::trace_event::TracedValue* value) const {
  value->SetInteger("color", color);
  value->SetBoolean("force_anti_aliasing_off", force_anti_aliasing_off);
}

}  // namespace loom
