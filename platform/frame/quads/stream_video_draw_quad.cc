/*
 * Fills in a quad that shows a video frame, turns a generic quad back into this type and writes
 * its fields to a trace. SetNew forwards to SetAll with blending off, so the fields are assigned
 * in one place. SetAll sets the DrawQuad part first, then the resource slot and the sampling
 * fields that readers take from the quad.
 */
#include "platform/frame/quads/stream_video_draw_quad.h"

#include "platform/base/check.h"
#include "platform/base/trace_event/traced_value.h"

namespace loom {

void StreamVideoDrawQuad::SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                                 const gfx::Rect& visible_rect, ResourceId resource_id,
                                 const gfx::Size& resource_size_in_pixels,
                                 const gfx::PointF& uv_top_left,
                                 const gfx::PointF& uv_bottom_right) {
  SetAll(shared_quad_state, rect, visible_rect, /*needs_blending=*/false, resource_id,
         resource_size_in_pixels, uv_top_left, uv_bottom_right);
}

void StreamVideoDrawQuad::SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                                 const gfx::Rect& visible_rect, bool needs_blending,
                                 ResourceId resource_id, const gfx::Size& resource_size_in_pixels,
                                 const gfx::PointF& uv_top_left,
                                 const gfx::PointF& uv_bottom_right) {
  DrawQuad::SetAll(shared_quad_state, kMaterial, rect, visible_rect, needs_blending);
  // Starting from a fresh Resources means a quad filled a second time keeps no ids from its
  // earlier use; count then matches the one slot written.
  resources = Resources();
  resources.ids[kResourceIdIndex] = resource_id;
  resources.count = 1;
  this->resource_size_in_pixels = resource_size_in_pixels;
  this->uv_top_left = uv_top_left;
  this->uv_bottom_right = uv_bottom_right;
}

const StreamVideoDrawQuad* StreamVideoDrawQuad::MaterialCast(const DrawQuad* quad) {
  // static_cast checks nothing at run time, so the material has to be tested first. The quad must
  // not be null, as it is read here.
  CHECK(quad->material == kMaterial);
  return static_cast<const StreamVideoDrawQuad*>(quad);
}

void StreamVideoDrawQuad::ExtendValue(base::trace_event::TracedValue* value) const {
  value->SetString("resource_size_in_pixels", resource_size_in_pixels.ToString());
  value->SetString("uv_top_left", uv_top_left.ToString());
  value->SetString("uv_bottom_right", uv_bottom_right.ToString());
}

}  // namespace loom
