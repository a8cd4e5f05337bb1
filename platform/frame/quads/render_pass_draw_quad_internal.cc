/*
 * Fills and traces the fields that both kinds of render-pass quad have in common. A subclass calls
 * SetAllInternal from its own setter; the material passed on to DrawQuad is the one its
 * constructor chose, so refilling a quad never changes its kind.
 */
#include "platform/frame/quads/render_pass_draw_quad_internal.h"

#include "platform/base/trace_event/traced_value.h"

namespace loom {

void RenderPassDrawQuadInternal::SetAllInternal(
    const SharedQuadState* shared_quad_state, const gfx::Rect& rect, const gfx::Rect& visible_rect,
    bool needs_blending, ResourceId mask_resource_id, const gfx::RectF& mask_uv_rect,
    const gfx::Size& mask_texture_size, const gfx::Vector2dF& filters_scale,
    const gfx::PointF& filters_origin, const gfx::RectF& tex_coord_rect,
    bool force_anti_aliasing_off, float backdrop_filter_quality, bool intersects_damage_under) {
  DrawQuad::SetAll(shared_quad_state, material, rect, visible_rect, needs_blending);
  // Clears ids and count from an earlier call, so that nothing stale is left in the resources,
  // which are copied and compared as a whole.
  resources = Resources();
  resources.ids[kMaskResourceIdIndex] = mask_resource_id;
  // The id is stored even when it is 0, so mask_resource_id() can be read without looking at the
  // count. Id 6 gives a count of 1, id 0 a count of 0.
  resources.count = mask_resource_id ? 1 : 0;
  this->mask_uv_rect = mask_uv_rect;
  this->mask_texture_size = mask_texture_size;
  this->filters_scale = filters_scale;
  this->filters_origin = filters_origin;
  this->tex_coord_rect = tex_coord_rect;
  this->force_anti_aliasing_off = force_anti_aliasing_off;
  this->backdrop_filter_quality = backdrop_filter_quality;
  this->intersects_damage_under = intersects_damage_under;
}

void RenderPassDrawQuadInternal::ExtendValue(base::trace_event::TracedValue* value) const {
  value->SetInteger("mask_resource_id", mask_resource_id().GetUnsafeValue());
  value->SetString("mask_texture_size", mask_texture_size.ToString());
  value->SetString("mask_uv_rect", mask_uv_rect.ToString());
  value->SetString("tex_coord_rect", tex_coord_rect.ToString());
  value->SetDouble("backdrop_filter_quality", backdrop_filter_quality);
  value->SetBoolean("force_anti_aliasing_off", force_anti_aliasing_off);
  value->SetBoolean("intersects_damage_under", intersects_damage_under);
}

}  // namespace loom
