/*
 * Sets, copies and traces the state that quads have in common. Setting is plain memberwise
 * assignment with no validation or clamping, and tracing writes the members out under string keys,
 * some of which differ from the member names.
 */
#include "platform/frame/quads/shared_quad_state.h"

#include "platform/base/trace_event/traced_value.h"

namespace loom {

// Copies take every member, including the three that SetAll does not touch.
SharedQuadState::SharedQuadState(const SharedQuadState& other) = default;
SharedQuadState& SharedQuadState::operator=(const SharedQuadState& other) = default;

// On a reused state, the members not passed here keep their earlier values, so a caller that needs
// them at their defaults must reset them itself.
void SharedQuadState::SetAll(const gfx::Transform& quad_to_target_transform,
                             const gfx::Rect& quad_layer_rect,
                             const gfx::Rect& visible_quad_layer_rect,
                             const gfx::MaskFilterInfo& mask_filter_info,
                             const std::optional<gfx::Rect>& clip_rect, bool are_contents_opaque,
                             float opacity, SkBlendMode blend_mode, int sorting_context_id) {
  this->quad_to_target_transform = quad_to_target_transform;
  this->quad_layer_rect = quad_layer_rect;
  this->visible_quad_layer_rect = visible_quad_layer_rect;
  this->mask_filter_info = mask_filter_info;
  this->clip_rect = clip_rect;
  // The parameters hide the members of the same name. Without `this->`, the scalar ones from here
  // on would be assigned to themselves and the members would silently stay unchanged.
  this->are_contents_opaque = are_contents_opaque;
  this->opacity = opacity;
  this->blend_mode = blend_mode;
  this->sorting_context_id = sorting_context_id;
}

void SharedQuadState::AsValueInto(base::trace_event::TracedValue* value) const {
  value->SetString("transform", quad_to_target_transform.ToString());
  value->SetString("layer_content_rect", quad_layer_rect.ToString());
  value->SetString("layer_visible_content_rect", visible_quad_layer_rect.ToString());
  value->SetString("mask_filter_info", mask_filter_info.ToString());
  // The key is left out when there is no clip, which keeps that case distinct from a clip to an
  // empty rect.
  if (clip_rect) value->SetString("clip_rect", clip_rect->ToString());
  value->SetBoolean("are_contents_opaque", are_contents_opaque);
  value->SetDouble("opacity", opacity);
  // Traced as the enum's number, so kSrcOver appears as 3.
  value->SetInteger("blend_mode", static_cast<int>(blend_mode));
  value->SetInteger("sorting_context_id", sorting_context_id);
  value->SetBoolean("is_fast_rounded_corner", is_fast_rounded_corner);
  value->SetDouble("de_jelly_delta_y", de_jelly_delta_y);
}

}  // namespace loom
