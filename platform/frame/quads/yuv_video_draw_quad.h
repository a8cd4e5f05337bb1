#ifndef PLATFORM_FRAME_QUADS_YUV_VIDEO_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_YUV_VIDEO_DRAW_QUAD_H_

#include <cstdint>
#include <optional>

#include "platform/base/platform_export.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/hdr_metadata.h"
#include "platform/gfx/video_types.h"

namespace loom {

// A video frame in separate planes: Y, U and V, and an optional A plane. The luma and alpha
// planes share one texture-coordinate space, the two chroma planes another.
class LOOM_PLATFORM_EXPORT YUVVideoDrawQuad final : public DrawQuad {
 public:
  static constexpr Material kMaterial = Material::kYuvVideoContent;
  static constexpr size_t kYPlaneResourceIdIndex = 0;
  static constexpr size_t kUPlaneResourceIdIndex = 1;
  static constexpr size_t kVPlaneResourceIdIndex = 2;
  static constexpr size_t kAPlaneResourceIdIndex = 3;

  YUVVideoDrawQuad() : DrawQuad(kMaterial) {}

  // Clear content without HDR metadata.
  void SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending,
              const gfx::RectF& ya_tex_coord_rect, const gfx::RectF& uv_tex_coord_rect,
              const gfx::Size& ya_tex_size, const gfx::Size& uv_tex_size,
              ResourceId y_plane_resource_id, ResourceId u_plane_resource_id,
              ResourceId v_plane_resource_id, ResourceId a_plane_resource_id,
              const gfx::ColorSpace& video_color_space, float resource_offset,
              float resource_multiplier, uint32_t bits_per_channel);
  // An A-plane id of 0 means no alpha plane: three resources instead of four.
  void SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending,
              const gfx::RectF& ya_tex_coord_rect, const gfx::RectF& uv_tex_coord_rect,
              const gfx::Size& ya_tex_size, const gfx::Size& uv_tex_size,
              ResourceId y_plane_resource_id, ResourceId u_plane_resource_id,
              ResourceId v_plane_resource_id, ResourceId a_plane_resource_id,
              const gfx::ColorSpace& video_color_space, float resource_offset,
              float resource_multiplier, uint32_t bits_per_channel,
              gfx::ProtectedVideoType protected_video_type, const gfx::HDRMetadata& hdr_metadata);

  static const YUVVideoDrawQuad* MaterialCast(const DrawQuad* quad);

  ResourceId y_plane_resource_id() const { return resources.ids[kYPlaneResourceIdIndex]; }
  ResourceId u_plane_resource_id() const { return resources.ids[kUPlaneResourceIdIndex]; }
  ResourceId v_plane_resource_id() const { return resources.ids[kVPlaneResourceIdIndex]; }
  // 0 when there is no alpha plane.
  ResourceId a_plane_resource_id() const { return resources.ids[kAPlaneResourceIdIndex]; }

  gfx::RectF ya_tex_coord_rect;
  gfx::RectF uv_tex_coord_rect;
  gfx::Size ya_tex_size;
  gfx::Size uv_tex_size;
  // Sampled values v are used as (v - resource_offset) * resource_multiplier.
  float resource_offset = 0.0f;
  float resource_multiplier = 1.0f;
  uint32_t bits_per_channel = 8;
  gfx::ColorSpace video_color_space;
  gfx::ProtectedVideoType protected_video_type = gfx::ProtectedVideoType::kClear;
  gfx::HDRMetadata hdr_metadata;
  // The part of the quad that changed since the client's previous frame, when it knows.
  std::optional<gfx::Rect> damage_rect;

 private:
  void ExtendValue(base::trace_event::TracedValue* value) const override;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_YUV_VIDEO_DRAW_QUAD_H_
