#ifndef PLATFORM_FRAME_QUADS_SHARED_ELEMENT_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_SHARED_ELEMENT_DRAW_QUAD_H_

#include "platform/base/platform_export.h"
#include "platform/frame/ids/shared_element_resource_id.h"
#include "platform/frame/quads/draw_quad.h"

namespace loom {

// Stands for a shared element of a transition; the service puts the element's live pass or
// saved snapshot in its place before drawing.
class LOOM_PLATFORM_EXPORT SharedElementDrawQuad final : public DrawQuad {
 public:
  static constexpr Material kMaterial = Material::kSharedElement;

  SharedElementDrawQuad() : DrawQuad(kMaterial) {}

  void SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, const SharedElementResourceId& resource_id);
  void SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending,
              const SharedElementResourceId& resource_id);

  static const SharedElementDrawQuad* MaterialCast(const DrawQuad* quad);

  SharedElementResourceId resource_id;

 private:
  void ExtendValue(base::trace_event::TracedValue* value) const override;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_SHARED_ELEMENT_DRAW_QUAD_H_
