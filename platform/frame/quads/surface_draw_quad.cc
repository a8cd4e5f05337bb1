/*
 * Fills in a quad that stands for another surface, recovers it from a generic quad and traces its
 * fields. Unlike a quad with a texture, it stores a surface range and a fallback colour and puts
 * no id into the resource list. SetNew picks the common settings and passes them to SetAll, which
 * does the assignments.
 */
#include "platform/frame/quads/surface_draw_quad.h"

#include "platform/base/check.h"
#include "platform/base/trace_event/traced_value.h"

namespace loom {

void SurfaceDrawQuad::SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                             const gfx::Rect& visible_rect, const SurfaceRange& surface_range,
                             SkColor default_background_color,
                             bool stretch_content_to_fill_bounds) {
  SetAll(shared_quad_state, rect, visible_rect, /*needs_blending=*/true, surface_range,
         default_background_color, stretch_content_to_fill_bounds, /*is_reflection=*/false,
         /*allow_merge=*/true);
}

// The last three parameters are adjacent bools, so swapped arguments still compile; naming them in
// comments at the call, as SetNew does, keeps the order visible.
void SurfaceDrawQuad::SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                             const gfx::Rect& visible_rect, bool needs_blending,
                             const SurfaceRange& surface_range, SkColor default_background_color,
                             bool stretch_content_to_fill_bounds, bool is_reflection,
                             bool allow_merge) {
  DrawQuad::SetAll(shared_quad_state, kMaterial, rect, visible_rect, needs_blending);
  this->surface_range = surface_range;
  this->default_background_color = default_background_color;
  // The parameter hides the field of the same name. Without this-> the line would assign the
  // parameter to itself and leave the field unchanged.
  this->stretch_content_to_fill_bounds = stretch_content_to_fill_bounds;
  this->is_reflection = is_reflection;
  this->allow_merge = allow_merge;
}

const SurfaceDrawQuad* SurfaceDrawQuad::MaterialCast(const DrawQuad* quad) {
  // The material tag is what tells the quad types apart here, so it must match before the
  // unchecked downcast. A null quad is not allowed.
  CHECK(quad->material == kMaterial);
  return static_cast<const SurfaceDrawQuad*>(quad);
}

void SurfaceDrawQuad::ExtendValue(base::trace_event::TracedValue* value) const {
  value->SetString("surface_range", surface_range.ToString());
  value->SetInteger("default_background_color", default_background_color);
  value->SetBoolean("stretch_content_to_fill_bounds", stretch_content_to_fill_bounds);
  value->SetBoolean("is_reflection", is_reflection);
  value->SetBoolean("allow_merge", allow_merge);
}

}  // namespace loom
