#ifndef PLATFORM_FRAME_QUADS_RENDER_PASS_DRAW_QUAD_INTERNAL_H_
#define PLATFORM_FRAME_QUADS_RENDER_PASS_DRAW_QUAD_INTERNAL_H_

#include "platform/base/platform_export.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/geometry/vector2d_f.h"

namespace loom {

// What the client's and the display's render-pass quads share: how the other pass's output
// is sampled, masked and filtered. The pass ids differ in type and live in the subclasses.
class LOOM_PLATFORM_EXPORT RenderPassDrawQuadInternal : public DrawQuad {
 public:
  static constexpr size_t kMaskResourceIdIndex = 0;

  ResourceId mask_resource_id() const { return resources.ids[kMaskResourceIdIndex]; }

  gfx::RectF mask_uv_rect;
  gfx::Size mask_texture_size;
  // How the pass's filters scale and where they start, in the quad's space.
  gfx::Vector2dF filters_scale;
  gfx::PointF filters_origin;
  gfx::RectF tex_coord_rect;
  float backdrop_filter_quality = 1.0f;
  bool force_anti_aliasing_off = false;
  // Whether the quad may cover damage of what lies under it; assumed until told otherwise.
  bool intersects_damage_under = true;

 protected:
  explicit RenderPassDrawQuadInternal(Material material) : DrawQuad(material) {}

  // A mask id of 0 means no mask, so no resource.
  void SetAllInternal(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                      const gfx::Rect& visible_rect, bool needs_blending,
                      ResourceId mask_resource_id, const gfx::RectF& mask_uv_rect,
                      const gfx::Size& mask_texture_size, const gfx::Vector2dF& filters_scale,
                      const gfx::PointF& filters_origin, const gfx::RectF& tex_coord_rect,
                      bool force_anti_aliasing_off, float backdrop_filter_quality,
                      bool intersects_damage_under);
  void ExtendValue(base::trace_event::TracedValue* value) const override;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_RENDER_PASS_DRAW_QUAD_INTERNAL_H_
