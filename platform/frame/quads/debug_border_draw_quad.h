/*
 * Defines the debug outline quad, with a colour and a line width on top of the common quad fields.
 * One material constant ties the constructor, the setter and the checked cast together, so they
 * cannot disagree about the kind.
 */
#ifndef PLATFORM_FRAME_QUADS_DEBUG_BORDER_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_DEBUG_BORDER_DRAW_QUAD_H_

#include "platform/base/platform_export.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/skia/sk_color.h"

namespace loom {

// An outline drawn for debugging, `width` pixels wide.
class LOOM_PLATFORM_EXPORT DebugBorderDrawQuad final : public DrawQuad {
 public:
  static constexpr Material kMaterial = Material::kDebugBorder;

  DebugBorderDrawQuad() : DrawQuad(kMaterial) {}

  // Blends unless the colour is opaque.
  void SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, SkColor color, int width);
  void SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending, SkColor color, int width);

  static const DebugBorderDrawQuad* MaterialCast(const DrawQuad* quad);

  // A quad that has not been set is fully transparent and has no width.
  SkColor color = SK_ColorTRANSPARENT;
  int width = 0;

 private:
  void ExtendValue(base::trace_event::TracedValue* value) const override;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_DEBUG_BORDER_DRAW_QUAD_H_
