/*
 * Declares a quad that samples a single resource between two corner coordinates. A quad is built
 * empty, filled through SetNew or SetAll, and later recovered from a DrawQuad pointer with
 * MaterialCast, after which its public fields and resource_id() can be read.
 */
#ifndef PLATFORM_FRAME_QUADS_STREAM_VIDEO_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_STREAM_VIDEO_DRAW_QUAD_H_

#include "platform/base/platform_export.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// A frame of a video stream held in one resource, sampled between two texture coordinates.
class LOOM_PLATFORM_EXPORT StreamVideoDrawQuad final : public DrawQuad {
 public:
  static constexpr Material kMaterial = Material::kStreamVideoContent;
  // SetAll writes the id to this slot and resource_id() reads it back, so the index has to stay
  // below the resource count of 1 that SetAll stores.
  static constexpr size_t kResourceIdIndex = 0;

  // The material is set from construction on, so MaterialCast accepts the quad even before SetNew
  // or SetAll has given it contents.
  StreamVideoDrawQuad() : DrawQuad(kMaterial) {}

  // Opaque content: no blending of its own.
  void SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, ResourceId resource_id,
              const gfx::Size& resource_size_in_pixels, const gfx::PointF& uv_top_left,
              const gfx::PointF& uv_bottom_right);
  void SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending, ResourceId resource_id,
              const gfx::Size& resource_size_in_pixels, const gfx::PointF& uv_top_left,
              const gfx::PointF& uv_bottom_right);

  static const StreamVideoDrawQuad* MaterialCast(const DrawQuad* quad);

  ResourceId resource_id() const { return resources.ids[kResourceIdIndex]; }

  gfx::Size resource_size_in_pixels;
  gfx::PointF uv_top_left;
  gfx::PointF uv_bottom_right;

 private:
  void ExtendValue(base::trace_event::TracedValue* value) const override;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_STREAM_VIDEO_DRAW_QUAD_H_
