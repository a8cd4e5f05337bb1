/*
 * Fills, casts and traces the quad for video frames kept in separate planes. SetNew supplies
 * defaults for protection and HDR metadata and hands over to SetAll, which does all the storing.
 * The plane ids go into the resource list of the quad at fixed indices, where the accessors of the
 * class find them again.
 */
#include "platform/frame/quads/yuv_video_draw_quad.h"

#include "platform/base/check.h"
#include "platform/base/trace_event/traced_value.h"

namespace loom {

void YUVVideoDrawQuad::SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                              const gfx::Rect& visible_rect, bool needs_blending,
                              const gfx::RectF& ya_tex_coord_rect,
                              const gfx::RectF& uv_tex_coord_rect, const gfx::Size& ya_tex_size,
                              const gfx::Size& uv_tex_size, ResourceId y_plane_resource_id,
                              ResourceId u_plane_resource_id, ResourceId v_plane_resource_id,
                              ResourceId a_plane_resource_id,
                              const gfx::ColorSpace& video_color_space, float resource_offset,
                              float resource_multiplier, uint32_t bits_per_channel) {
  // The four plane ids share one type, as do the two rects and the two sizes, so a swapped pair
  // would compile unnoticed. Keep the order Y, U, V, A and luma before chroma.
  SetAll(shared_quad_state, rect, visible_rect, needs_blending, ya_tex_coord_rect,
         uv_tex_coord_rect, ya_tex_size, uv_tex_size, y_plane_resource_id, u_plane_resource_id,
         v_plane_resource_id, a_plane_resource_id, video_color_space, resource_offset,
         resource_multiplier, bits_per_channel, gfx::ProtectedVideoType::kClear,
         gfx::HDRMetadata());
}

void YUVVideoDrawQuad::SetAll(
    const SharedQuadState* shared_quad_state, const gfx::Rect& rect, const gfx::Rect& visible_rect,
    bool needs_blending, const gfx::RectF& ya_tex_coord_rect, const gfx::RectF& uv_tex_coord_rect,
    const gfx::Size& ya_tex_size, const gfx::Size& uv_tex_size, ResourceId y_plane_resource_id,
    ResourceId u_plane_resource_id, ResourceId v_plane_resource_id, ResourceId a_plane_resource_id,
    const gfx::ColorSpace& video_color_space, float resource_offset, float resource_multiplier,
    uint32_t bits_per_channel, gfx::ProtectedVideoType protected_video_type,
    const gfx::HDRMetadata& hdr_metadata) {
  DrawQuad::SetAll(shared_quad_state, kMaterial, rect, visible_rect, needs_blending);
  // The slots must match the indices the accessors use, with A last, so that leaving out alpha
  // shortens the list without moving the other planes.
  resources.ids[kYPlaneResourceIdIndex] = y_plane_resource_id;
  resources.ids[kUPlaneResourceIdIndex] = u_plane_resource_id;
  resources.ids[kVPlaneResourceIdIndex] = v_plane_resource_id;
  // Stored even when null, so a_plane_resource_id() gives 0 for a frame without alpha and a
  // refilled quad keeps no old id.
  resources.ids[kAPlaneResourceIdIndex] = a_plane_resource_id;
  // Ids 5, 6, 7 and 0 give a count of 3, and ids 5, 6, 7 and 8 a count of 4. Y, U and V are
  // counted without being tested for null.
  resources.count = a_plane_resource_id ? 4 : 3;
  this->ya_tex_coord_rect = ya_tex_coord_rect;
  this->uv_tex_coord_rect = uv_tex_coord_rect;
  this->ya_tex_size = ya_tex_size;
  this->uv_tex_size = uv_tex_size;
  this->video_color_space = video_color_space;
  this->resource_offset = resource_offset;
  this->resource_multiplier = resource_multiplier;
  this->bits_per_channel = bits_per_channel;
  this->protected_video_type = protected_video_type;
  this->hdr_metadata = hdr_metadata;
}

const YUVVideoDrawQuad* YUVVideoDrawQuad::MaterialCast(const DrawQuad* quad) {
  // The material decides whether the cast is valid, so this comes first; `quad` must not be null.
  CHECK(quad->material == kMaterial);
  return static_cast<const YUVVideoDrawQuad*>(quad);
}

void YUVVideoDrawQuad::ExtendValue(base::trace_event::TracedValue* value) const {
  value->SetString("ya_tex_coord_rect", ya_tex_coord_rect.ToString());
  value->SetString("uv_tex_coord_rect", uv_tex_coord_rect.ToString());
  value->SetString("ya_tex_size", ya_tex_size.ToString());
  value->SetString("uv_tex_size", uv_tex_size.ToString());
  value->SetDouble("resource_offset", resource_offset);
  value->SetDouble("resource_multiplier", resource_multiplier);
  value->SetInteger("bits_per_channel", bits_per_channel);
  value->SetString("video_color_space", video_color_space.ToString());
  value->SetInteger("protected_video_type", static_cast<int>(protected_video_type));
  // An unset rect writes no key, which keeps "damage unknown" distinct from an empty rect in the
  // trace.
  if (damage_rect) value->SetString("damage_rect", damage_rect->ToString());
}

}  // namespace loom
