/*
 * Fills, casts and traces a quad that carries recorded paint operations. SetNew forwards to SetAll
 * with fixed sampling flags, and SetAll passes the fields common to content quads to SetAllContent
 * before storing its own. The animation map and the display list arrive by value and are moved
 * into the quad, so a caller chooses between sharing its reference and giving it up.
 */
#include "platform/frame/quads/picture_draw_quad.h"

#include <utility>

#include "platform/base/check.h"
#include "platform/base/trace_event/traced_value.h"

namespace loom {

PictureDrawQuad::PictureDrawQuad() : ContentDrawQuadBase(kMaterial) {}

void PictureDrawQuad::SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                             const gfx::Rect& visible_rect, bool needs_blending,
                             const gfx::RectF& tex_coord_rect, const gfx::Size& texture_size,
                             const gfx::Rect& content_rect, float contents_scale,
                             sk_sp<cc::DisplayItemList> display_item_list) {
  // The `{}` is an empty animation map, which also replaces a map left by an earlier SetAll.
  SetAll(shared_quad_state, rect, visible_rect, needs_blending, tex_coord_rect, texture_size,
         /*is_premultiplied=*/true, /*nearest_neighbor=*/false,
         /*force_anti_aliasing_off=*/false, content_rect, contents_scale, {},
         std::move(display_item_list));
}

void PictureDrawQuad::SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                             const gfx::Rect& visible_rect, bool needs_blending,
                             const gfx::RectF& tex_coord_rect, const gfx::Size& texture_size,
                             bool is_premultiplied, bool nearest_neighbor,
                             bool force_anti_aliasing_off, const gfx::Rect& content_rect,
                             float contents_scale, ImageAnimationMap image_animation_map,
                             sk_sp<cc::DisplayItemList> display_item_list) {
  SetAllContent(shared_quad_state, rect, visible_rect, needs_blending, tex_coord_rect, texture_size,
                is_premultiplied, nearest_neighbor, force_anti_aliasing_off);
  this->content_rect = content_rect;
  this->contents_scale = contents_scale;
  this->image_animation_map = std::move(image_animation_map);
  // The quad now holds a reference to the list, so its destructor has to run for the list to be
  // released.
  this->display_item_list = std::move(display_item_list);
}

const PictureDrawQuad* PictureDrawQuad::MaterialCast(const DrawQuad* quad) {
  // The static_cast checks nothing itself, so a quad of another kind must stop here. `quad` must
  // not be null.
  CHECK(quad->material == kMaterial);
  return static_cast<const PictureDrawQuad*>(quad);
}

void PictureDrawQuad::ExtendValue(base::trace_event::TracedValue* value) const {
  ContentDrawQuadBase::ExtendValue(value);
  value->SetString("content_rect", content_rect.ToString());
  value->SetDouble("contents_scale", contents_scale);
}

}  // namespace loom
