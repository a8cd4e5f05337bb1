/*
 * Fills in, recovers and traces a quad that draws a client's texture. SetNew passes an empty
 * resource size to SetAll, which assigns the base part, the single resource slot and then the
 * sampling, opacity and output settings. The video frame flag, the overlay hint and the damage
 * rect are not parameters of either method; they are public fields that a caller sets on the quad
 * itself.
 */
#include "platform/frame/quads/texture_draw_quad.h"

#include <algorithm>

#include "platform/base/check.h"
#include "platform/base/trace_event/traced_value.h"

namespace loom {

void TextureDrawQuad::SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                             const gfx::Rect& visible_rect, bool needs_blending,
                             ResourceId resource_id, bool premultiplied_alpha,
                             const gfx::PointF& uv_top_left, const gfx::PointF& uv_bottom_right,
                             SkColor background_color, const float vertex_opacity[4],
                             bool y_flipped, bool nearest_neighbor, bool secure_output_only,
                             gfx::ProtectedVideoType protected_video_type) {
  SetAll(shared_quad_state, rect, visible_rect, needs_blending, resource_id, gfx::Size(),
         premultiplied_alpha, uv_top_left, uv_bottom_right, background_color, vertex_opacity,
         y_flipped, nearest_neighbor, secure_output_only, protected_video_type);
}

// Both corner points have the same type, as do the neighbouring bools, so the compiler does not
// catch arguments given in the wrong order.
void TextureDrawQuad::SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                             const gfx::Rect& visible_rect, bool needs_blending,
                             ResourceId resource_id, const gfx::Size& resource_size_in_pixels,
                             bool premultiplied_alpha, const gfx::PointF& uv_top_left,
                             const gfx::PointF& uv_bottom_right, SkColor background_color,
                             const float vertex_opacity[4], bool y_flipped, bool nearest_neighbor,
                             bool secure_output_only,
                             gfx::ProtectedVideoType protected_video_type) {
  // The qualified name is needed: this class's own SetAll hides the one in DrawQuad.
  DrawQuad::SetAll(shared_quad_state, kMaterial, rect, visible_rect, needs_blending);
  // Replacing the whole Resources drops ids left from an earlier fill before the one slot is
  // written.
  resources = Resources();
  resources.ids[kResourceIdIndex] = resource_id;
  resources.count = 1;
  this->resource_size_in_pixels = resource_size_in_pixels;
  this->premultiplied_alpha = premultiplied_alpha;
  this->uv_top_left = uv_top_left;
  this->uv_bottom_right = uv_bottom_right;
  this->background_color = background_color;
  // An array parameter is really a pointer, so the 4 in its type is not enforced: the caller must
  // supply at least four readable floats. They are copied into the quad, so the caller's array
  // need not outlive the call.
  std::copy(vertex_opacity, vertex_opacity + 4, this->vertex_opacity);
  this->y_flipped = y_flipped;
  this->nearest_neighbor = nearest_neighbor;
  this->secure_output_only = secure_output_only;
  this->protected_video_type = protected_video_type;
}

const TextureDrawQuad* TextureDrawQuad::MaterialCast(const DrawQuad* quad) {
  // Guards the static_cast below, which would otherwise treat another kind of quad as this one and
  // read fields it does not have.
  CHECK(quad->material == kMaterial);
  return static_cast<const TextureDrawQuad*>(quad);
}

void TextureDrawQuad::ExtendValue(base::trace_event::TracedValue* value) const {
  value->SetString("resource_size_in_pixels", resource_size_in_pixels.ToString());
  value->SetBoolean("premultiplied_alpha", premultiplied_alpha);
  value->SetString("uv_top_left", uv_top_left.ToString());
  value->SetString("uv_bottom_right", uv_bottom_right.ToString());
  value->SetInteger("background_color", background_color);
  // The opacities go out in array order, so the first number is the upper left corner and the last
  // the upper right.
  value->BeginArray("vertex_opacity");
  for (float opacity : vertex_opacity) value->AppendDouble(opacity);
  value->EndArray();
  value->SetBoolean("y_flipped", y_flipped);
  value->SetBoolean("nearest_neighbor", nearest_neighbor);
  value->SetBoolean("secure_output_only", secure_output_only);
  value->SetBoolean("is_video_frame", is_video_frame);
  value->SetInteger("protected_video_type", static_cast<int>(protected_video_type));
  value->SetInteger("overlay_priority_hint", static_cast<int>(overlay_priority_hint));
  // The key is left out of the trace when the client gave no damage, which keeps unknown damage
  // distinct from an empty rect.
  if (damage_rect) value->SetString("damage_rect", damage_rect->ToString());
}

}  // namespace loom
