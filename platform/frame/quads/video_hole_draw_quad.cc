/*
 * Fills, casts and traces the quad that marks a video hole. SetNew goes through SetAll, which sets
 * the common quad fields first and the overlay plane id last.
 */
#include "platform/frame/quads/video_hole_draw_quad.h"

#include "platform/base/check.h"
#include "platform/base/trace_event/traced_value.h"

namespace loom {

void VideoHoleDrawQuad::SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                               const gfx::Rect& visible_rect,
                               const base::UnguessableToken& overlay_plane_id) {
  // A new hole is marked as not needing blending; callers that want another value use SetAll.
  SetAll(shared_quad_state, rect, visible_rect, /*needs_blending=*/false, overlay_plane_id);
}

void VideoHoleDrawQuad::SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                               const gfx::Rect& visible_rect, bool needs_blending,
                               const base::UnguessableToken& overlay_plane_id) {
  DrawQuad::SetAll(shared_quad_state, kMaterial, rect, visible_rect, needs_blending);
  this->overlay_plane_id = overlay_plane_id;
}

const VideoHoleDrawQuad* VideoHoleDrawQuad::MaterialCast(const DrawQuad* quad) {
  // Reads the material, so `quad` must not be null, and stops a wrong downcast before it happens.
  CHECK(quad->material == kMaterial);
  return static_cast<const VideoHoleDrawQuad*>(quad);
}

void VideoHoleDrawQuad::ExtendValue(base::trace_event::TracedValue* value) const {
  value->SetString("overlay_plane_id", overlay_plane_id.ToString());
}

}  // namespace loom
