/*
 * Sets and traces the texture fields shared by the content quad kinds. A derived kind calls
 * SetAllContent from its own setter, and DrawQuad::AsValueInto reaches ExtendValue through the
 * virtual call.
 */
#include "platform/frame/quads/content_draw_quad_base.h"

#include "platform/base/trace_event/traced_value.h"

namespace loom {

void ContentDrawQuadBase::SetAllContent(const SharedQuadState* shared_quad_state,
                                        const gfx::Rect& rect, const gfx::Rect& visible_rect,
                                        bool needs_blending, const gfx::RectF& tex_coord_rect,
                                        const gfx::Size& texture_size, bool is_premultiplied,
                                        bool nearest_neighbor, bool force_anti_aliasing_off) {
  // The base setter writes material, so the quad passes back the value its constructor stored and
  // stays the same kind. The resources are not touched, which leaves filling their slots to the
  // derived kind.
  DrawQuad::SetAll(shared_quad_state, material, rect, visible_rect, needs_blending);
  this->tex_coord_rect = tex_coord_rect;
  this->texture_size = texture_size;
  this->is_premultiplied = is_premultiplied;
  this->nearest_neighbor = nearest_neighbor;
  this->force_anti_aliasing_off = force_anti_aliasing_off;
}

void ContentDrawQuadBase::ExtendValue(base::trace_event::TracedValue* value) const {
  value->SetString("tex_coord_rect", tex_coord_rect.ToString());
  value->SetString("texture_size", texture_size.ToString());
  value->SetBoolean("is_premultiplied", is_premultiplied);
  value->SetBoolean("nearest_neighbor", nearest_neighbor);
  value->SetBoolean("force_anti_aliasing_off", force_anti_aliasing_off);
}

}  // namespace loom
