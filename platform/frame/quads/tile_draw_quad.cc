/*
 * Fills in and recovers a quad that draws one raster tile. SetNew supplies the usual three flags
 * to SetAll, which leaves the content fields to the shared base class and adds the tile's resource
 * itself. Tracing is not overridden here.
 */
#include "platform/frame/quads/tile_draw_quad.h"

#include "platform/base/check.h"

namespace loom {

void TileDrawQuad::SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                          const gfx::Rect& visible_rect, bool needs_blending,
                          ResourceId resource_id, const gfx::RectF& tex_coord_rect,
                          const gfx::Size& texture_size) {
  SetAll(shared_quad_state, rect, visible_rect, needs_blending, resource_id, tex_coord_rect,
         texture_size, /*is_premultiplied=*/true, /*nearest_neighbor=*/false,
         /*force_anti_aliasing_off=*/false);
}

void TileDrawQuad::SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                          const gfx::Rect& visible_rect, bool needs_blending,
                          ResourceId resource_id, const gfx::RectF& tex_coord_rect,
                          const gfx::Size& texture_size, bool is_premultiplied,
                          bool nearest_neighbor, bool force_anti_aliasing_off) {
  // No material is passed, unlike in quads that call DrawQuad::SetAll directly; the constructor
  // has already handed it to the base class.
  SetAllContent(shared_quad_state, rect, visible_rect, needs_blending, tex_coord_rect, texture_size,
                is_premultiplied, nearest_neighbor, force_anti_aliasing_off);
  // The base call takes no resource id, so the slot and the count are set here, on a fresh
  // Resources free of earlier ids.
  resources = Resources();
  resources.ids[kResourceIdIndex] = resource_id;
  resources.count = 1;
}

const TileDrawQuad* TileDrawQuad::MaterialCast(const DrawQuad* quad) {
  CHECK(quad->material == kMaterial);
  return static_cast<const TileDrawQuad*>(quad);
}

}  // namespace loom
