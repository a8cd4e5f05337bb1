#ifndef PLATFORM_FRAME_QUADS_TEXTURE_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_TEXTURE_DRAW_QUAD_H_

#include <optional>

#include "platform/base/platform_export.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/overlay_priority_hint.h"
#include "platform/gfx/video_types.h"
#include "platform/skia/sk_color.h"

namespace loom {

// A client's texture (or shared bitmap), sampled between two texture coordinates, with a
// per-corner opacity and a colour drawn under it.
class LOOM_PLATFORM_EXPORT TextureDrawQuad final : public DrawQuad {
 public:
  static constexpr Material kMaterial = Material::kTextureContent;
  static constexpr size_t kResourceIdIndex = 0;

  TextureDrawQuad() : DrawQuad(kMaterial) {}

  // The resource's size stays unknown (0 x 0).
  void SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending, ResourceId resource_id,
              bool premultiplied_alpha, const gfx::PointF& uv_top_left,
              const gfx::PointF& uv_bottom_right, SkColor background_color,
              const float vertex_opacity[4], bool y_flipped, bool nearest_neighbor,
              bool secure_output_only, gfx::ProtectedVideoType protected_video_type);
  void SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending, ResourceId resource_id,
              const gfx::Size& resource_size_in_pixels, bool premultiplied_alpha,
              const gfx::PointF& uv_top_left, const gfx::PointF& uv_bottom_right,
              SkColor background_color, const float vertex_opacity[4], bool y_flipped,
              bool nearest_neighbor, bool secure_output_only,
              gfx::ProtectedVideoType protected_video_type);

  static const TextureDrawQuad* MaterialCast(const DrawQuad* quad);

  ResourceId resource_id() const { return resources.ids[kResourceIdIndex]; }

  gfx::Size resource_size_in_pixels;
  bool premultiplied_alpha = false;
  gfx::PointF uv_top_left;
  gfx::PointF uv_bottom_right;
  SkColor background_color = SK_ColorTRANSPARENT;
  // Upper left, lower left, lower right, upper right.
  float vertex_opacity[4] = {0, 0, 0, 0};
  bool y_flipped = false;
  bool nearest_neighbor = false;
  // Only a secure output may show it.
  bool secure_output_only = false;
  bool is_video_frame = false;
  gfx::ProtectedVideoType protected_video_type = gfx::ProtectedVideoType::kClear;
  gfx::OverlayPriorityHint overlay_priority_hint = gfx::OverlayPriorityHint::kRegular;
  // The part of the quad that changed since the client's previous frame, when it knows.
  std::optional<gfx::Rect> damage_rect;

 private:
  void ExtendValue(base::trace_event::TracedValue* value) const override;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_TEXTURE_DRAW_QUAD_H_
