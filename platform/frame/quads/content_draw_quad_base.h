/*
 * Provides a common base for quads that show part of a texture, holding the texture fields and the
 * code that sets and traces them. The constructor and setter are protected, so the class is used
 * only through derived kinds, which pass in their material.
 */
#ifndef PLATFORM_FRAME_QUADS_CONTENT_DRAW_QUAD_BASE_H_
#define PLATFORM_FRAME_QUADS_CONTENT_DRAW_QUAD_BASE_H_

#include "platform/base/platform_export.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// What tiles and recorded pictures share: the part of a texture of `texture_size` they show.
class LOOM_PLATFORM_EXPORT ContentDrawQuadBase : public DrawQuad {
 public:
  gfx::RectF tex_coord_rect;
  gfx::Size texture_size;
  bool is_premultiplied = false;
  bool nearest_neighbor = false;
  bool force_anti_aliasing_off = false;

 protected:
  explicit ContentDrawQuadBase(Material material) : DrawQuad(material) {}

  void SetAllContent(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
                     const gfx::Rect& visible_rect, bool needs_blending,
                     const gfx::RectF& tex_coord_rect, const gfx::Size& texture_size,
                     bool is_premultiplied, bool nearest_neighbor, bool force_anti_aliasing_off);
  // Overrides the pure virtual in DrawQuad. A kind with more fields can override it again and call
  // this version to keep these in the trace.
  void ExtendValue(base::trace_event::TracedValue* value) const override;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_CONTENT_DRAW_QUAD_BASE_H_
