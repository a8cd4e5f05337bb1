#ifndef PLATFORM_FRAME_QUADS_AGGREGATED_RENDER_PASS_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_AGGREGATED_RENDER_PASS_DRAW_QUAD_H_

#include "platform/frame/ids/aggregated_render_pass_id.h"
#include "platform/frame/quads/render_pass_draw_quad_internal.h"

namespace loom {

// Draws the output of another pass of the same aggregated frame.
class AggregatedRenderPassDrawQuad : public RenderPassDrawQuadInternal {
 public:
  static constexpr Material kMaterial = Material::kAggregatedRenderPass;

  AggregatedRenderPassDrawQuad();

  // Needs no blending of its own and may cover damage under it.
  void SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, AggregatedRenderPassId render_pass_id,
              ResourceId mask_resource_id, const gfx::RectF& mask_uv_rect,
              const gfx::Size& mask_texture_size, const gfx::Vector2dF& filters_scale,
              const gfx::PointF& filters_origin, const gfx::RectF& tex_coord_rect,
              bool force_anti_aliasing_off, float backdrop_filter_quality);
  void SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending,
              AggregatedRenderPassId render_pass_id, ResourceId mask_resource_id,
              const gfx::RectF& mask_uv_rect, const gfx::Size& mask_texture_size,
              const gfx::Vector2dF& filters_scale, const gfx::PointF& filters_origin,
              const gfx::RectF& tex_coord_rect, bool force_anti_aliasing_off,
              float backdrop_filter_quality, bool intersects_damage_under);

  static const AggregatedRenderPassDrawQuad* MaterialCast(const DrawQuad* quad);

  AggregatedRenderPassId render_pass_id;

 private:
  void ExtendValue(base::trace_event::TracedValue* value) const override;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_AGGREGATED_RENDER_PASS_DRAW_QUAD_H_
