/*
 * Holds what render-pass quads with different pass-id types have in common. A concrete quad passes
 * itself as `Quad`, so MaterialCast can return its own type. SetNew forwards to SetAll, which has
 * the base class fill the shared fields and then stores the id itself, since the base call takes
 * no pass id. Tracing follows the same split, base first and id after.
 */
#ifndef PLATFORM_FRAME_QUADS_TYPED_RENDER_PASS_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_TYPED_RENDER_PASS_DRAW_QUAD_H_

#include <cstdint>

#include "platform/base/check.h"
#include "platform/base/trace_event/traced_value.h"
#include "platform/frame/quads/render_pass_draw_quad_internal.h"

namespace loom {

// The client's and the display's render-pass quads differ only in the type of the pass id
// they carry and in their material.
template <typename Quad, typename PassId, DrawQuad::Material kQuadMaterial>
class TypedRenderPassDrawQuad : public RenderPassDrawQuadInternal {
 public:
  // Tags the quad at construction and is what MaterialCast compares, so two quad types must not
  // share a material.
  static constexpr Material kMaterial = kQuadMaterial;

  TypedRenderPassDrawQuad() : RenderPassDrawQuadInternal(kMaterial) {}

  // Blends, since a pass's pixels may be transparent, and may cover damage under it.
  void SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, PassId render_pass_id, ResourceId mask_resource_id,
              const gfx::RectF& mask_uv_rect, const gfx::Size& mask_texture_size,
              const gfx::Vector2dF& filters_scale, const gfx::PointF& filters_origin,
              const gfx::RectF& tex_coord_rect, bool force_anti_aliasing_off,
              float backdrop_filter_quality) {
    SetAll(shared_quad_state, rect, visible_rect, /*needs_blending=*/true, render_pass_id,
           mask_resource_id, mask_uv_rect, mask_texture_size, filters_scale, filters_origin,
           tex_coord_rect, force_anti_aliasing_off, backdrop_filter_quality,
           /*intersects_damage_under=*/true);
  }

  void SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending, PassId render_pass_id,
              ResourceId mask_resource_id, const gfx::RectF& mask_uv_rect,
              const gfx::Size& mask_texture_size, const gfx::Vector2dF& filters_scale,
              const gfx::PointF& filters_origin, const gfx::RectF& tex_coord_rect,
              bool force_anti_aliasing_off, float backdrop_filter_quality,
              bool intersects_damage_under) {
    SetAllInternal(shared_quad_state, rect, visible_rect, needs_blending, mask_resource_id,
                   mask_uv_rect, mask_texture_size, filters_scale, filters_origin, tex_coord_rect,
                   force_anti_aliasing_off, backdrop_filter_quality, intersects_damage_under);
    // The parameter hides the member of the same name; without `this->` it would be assigned to
    // itself.
    this->render_pass_id = render_pass_id;
  }

  // `quad` must not be null, as its material is read first. The check has to precede the
  // static_cast, which verifies nothing itself.
  static const Quad* MaterialCast(const DrawQuad* quad) {
    CHECK(quad->material == kMaterial);
    return static_cast<const Quad*>(quad);
  }

  // PassId needs a GetUnsafeValue() that casts to int64_t, or ExtendValue does not compile.
  PassId render_pass_id;

 private:
  void ExtendValue(base::trace_event::TracedValue* value) const override {
    // Without this call the trace would lack whatever the base class records.
    RenderPassDrawQuadInternal::ExtendValue(value);
    value->SetInteger("render_pass_id", static_cast<int64_t>(render_pass_id.GetUnsafeValue()));
  }
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_TYPED_RENDER_PASS_DRAW_QUAD_H_
