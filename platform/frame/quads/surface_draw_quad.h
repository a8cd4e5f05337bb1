#ifndef PLATFORM_FRAME_QUADS_SURFACE_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_SURFACE_DRAW_QUAD_H_

#include "platform/base/platform_export.h"
#include "platform/frame/ids/surface_range.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/skia/sk_color.h"

namespace loom {

// Embeds another client's surface: the newest surface of `surface_range` that has content,
// or `default_background_color` when there is none.
class LOOM_PLATFORM_EXPORT SurfaceDrawQuad final : public DrawQuad {
 public:
  static constexpr Material kMaterial = Material::kSurfaceContent;

  SurfaceDrawQuad() : DrawQuad(kMaterial) {}

  // The embedded content may be translucent, so it blends; not a reflection; may be merged.
  void SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, const SurfaceRange& surface_range,
              SkColor default_background_color, bool stretch_content_to_fill_bounds);
  void SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending, const SurfaceRange& surface_range,
              SkColor default_background_color, bool stretch_content_to_fill_bounds,
              bool is_reflection, bool allow_merge);

  static const SurfaceDrawQuad* MaterialCast(const DrawQuad* quad);

  SurfaceRange surface_range;
  SkColor default_background_color = SK_ColorWHITE;
  bool stretch_content_to_fill_bounds = false;
  bool is_reflection = false;
  // Whether the embedded root pass may be drawn straight into the embedding pass.
  bool allow_merge = true;

 private:
  void ExtendValue(base::trace_event::TracedValue* value) const override;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_SURFACE_DRAW_QUAD_H_
