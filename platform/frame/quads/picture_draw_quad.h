#ifndef PLATFORM_FRAME_QUADS_PICTURE_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_PICTURE_DRAW_QUAD_H_

#include "platform/frame/quads/content_draw_quad_base.h"
#include "platform/gfx/geometry/rect.h"

namespace loom {

// Recorded drawing operations of a layer, rastered by the display itself; `content_rect` is
// the part of the recording shown, at `contents_scale`.
class PictureDrawQuad : public ContentDrawQuadBase {
 public:
  static constexpr Material kMaterial = Material::kPictureContent;

  PictureDrawQuad();

  // Premultiplied, filtered, anti-aliased.
  void SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending, const gfx::RectF& tex_coord_rect,
              const gfx::Size& texture_size, const gfx::Rect& content_rect, float contents_scale);
  void SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending, const gfx::RectF& tex_coord_rect,
              const gfx::Size& texture_size, bool is_premultiplied, bool nearest_neighbor,
              bool force_anti_aliasing_off, const gfx::Rect& content_rect, float contents_scale);

  static const PictureDrawQuad* MaterialCast(const DrawQuad* quad);

  gfx::Rect content_rect;
  float contents_scale = 1.0f;

 private:
  void ExtendValue(base::trace_event::TracedValue* value) const override;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_PICTURE_DRAW_QUAD_H_
