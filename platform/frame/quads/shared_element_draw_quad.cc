/*
 * Fills in, downcasts and traces quads that refer to a shared element by id. SetNew goes through
 * SetAll, which hands the common fields to the base class and keeps the id here.
 */
#include "platform/frame/quads/shared_element_draw_quad.h"

#include "platform/base/check.h"
#include "platform/base/trace_event/traced_value.h"

namespace loom {

void SharedElementDrawQuad::SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                                   const gfx::Rect& visible_rect,
                                   const SharedElementResourceId& resource_id) {
  // The quad holds only an id, from which nothing here can tell whether the element is opaque, so
  // blending is requested.
  SetAll(shared_quad_state, rect, visible_rect, /*needs_blending=*/true, resource_id);
}

void SharedElementDrawQuad::SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                                   const gfx::Rect& visible_rect, bool needs_blending,
                                   const SharedElementResourceId& resource_id) {
  DrawQuad::SetAll(shared_quad_state, kMaterial, rect, visible_rect, needs_blending);
  this->resource_id = resource_id;
}

const SharedElementDrawQuad* SharedElementDrawQuad::MaterialCast(const DrawQuad* quad) {
  // static_cast does no run-time check, so the material tag has to be tested first. `quad` must
  // not be null, as it is read here.
  CHECK(quad->material == kMaterial);
  return static_cast<const SharedElementDrawQuad*>(quad);
}

void SharedElementDrawQuad::ExtendValue(base::trace_event::TracedValue* value) const {
  value->SetInteger("resource_id", resource_id.id());
}

}  // namespace loom
