#ifndef PLATFORM_FRAME_QUADS_PICTURE_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_PICTURE_DRAW_QUAD_H_

#include <cstddef>

#include "platform/base/containers/flat_map.h"
#include "platform/base/platform_export.h"
#include "platform/cc/paint/display_item_list.h"
#include "platform/cc/paint/paint_image.h"
#include "platform/frame/quads/content_draw_quad_base.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/skia/sk_ref_cnt.h"

namespace loom {

// Recorded drawing operations of a layer, rastered by the display itself; `content_rect` is
// the part of the recording shown, at `contents_scale`.
class LOOM_PLATFORM_EXPORT PictureDrawQuad final : public ContentDrawQuadBase {
 public:
  static constexpr Material kMaterial = Material::kPictureContent;

  // The frame to show of each animated image, by the image's stable id.
  using ImageAnimationMap = base::flat_map<cc::PaintImage::Id, size_t>;

  PictureDrawQuad();

  // Premultiplied, filtered, anti-aliased.
  void SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending, const gfx::RectF& tex_coord_rect,
              const gfx::Size& texture_size, const gfx::Rect& content_rect, float contents_scale,
              sk_sp<cc::DisplayItemList> display_item_list);
  void SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending, const gfx::RectF& tex_coord_rect,
              const gfx::Size& texture_size, bool is_premultiplied, bool nearest_neighbor,
              bool force_anti_aliasing_off, const gfx::Rect& content_rect, float contents_scale,
              ImageAnimationMap image_animation_map, sk_sp<cc::DisplayItemList> display_item_list);

  static const PictureDrawQuad* MaterialCast(const DrawQuad* quad);

  gfx::Rect content_rect;
  float contents_scale = 1.0f;
  ImageAnimationMap image_animation_map;
  sk_sp<cc::DisplayItemList> display_item_list;

 private:
  void ExtendValue(base::trace_event::TracedValue* value) const override;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_PICTURE_DRAW_QUAD_H_
