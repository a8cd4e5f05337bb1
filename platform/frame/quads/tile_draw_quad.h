/*
 * Declares the content quad whose pixels come from a resource. Texture coordinates, texture size
 * and the filtering flags go to ContentDrawQuadBase, while this class adds the resource id and the
 * material used to recognise it. SetNew or SetAll must run before resource_id() gives a meaningful
 * id.
 */
#ifndef PLATFORM_FRAME_QUADS_TILE_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_TILE_DRAW_QUAD_H_

#include "platform/base/platform_export.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/quads/content_draw_quad_base.h"

namespace loom {

// One rastered tile of a layer, held in one resource.
class LOOM_PLATFORM_EXPORT TileDrawQuad final : public ContentDrawQuadBase {
 public:
  static constexpr Material kMaterial = Material::kTiledContent;
  static constexpr size_t kResourceIdIndex = 0;

  TileDrawQuad() : ContentDrawQuadBase(kMaterial) {}

  // Premultiplied, filtered, anti-aliased.
  void SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending, ResourceId resource_id,
              const gfx::RectF& tex_coord_rect, const gfx::Size& texture_size);
  // Takes the three flags that SetNew fixes, for a tile that is not premultiplied, is sampled with
  // nearest neighbour or must keep hard edges.
  void SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending, ResourceId resource_id,
              const gfx::RectF& tex_coord_rect, const gfx::Size& texture_size,
              bool is_premultiplied, bool nearest_neighbor, bool force_anti_aliasing_off);

  // Requires a non-null quad of this class's material; the result is the same object, not a copy.
  static const TileDrawQuad* MaterialCast(const DrawQuad* quad);

  ResourceId resource_id() const { return resources.ids[kResourceIdIndex]; }
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_TILE_DRAW_QUAD_H_
