/*
 * Declares the quad type for plain colour fills, which adds a colour and an anti-aliasing switch
 * to the common quad fields.
 */
#ifndef PLATFORM_FRAME_QUADS_SOLID_COLOR_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_SOLID_COLOR_DRAW_QUAD_H_

#include "platform/base/platform_export.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/skia/sk_color.h"

namespace loom {

// A rectangle filled with one colour.
class LOOM_PLATFORM_EXPORT SolidColorDrawQuad final : public DrawQuad {
 public:
  // The tag ties the type to its quads: construction and SetAll pass it to the base, and
  // MaterialCast compares against it.
  static constexpr Material kMaterial = Material::kSolidColor;

  SolidColorDrawQuad() : DrawQuad(kMaterial) {}

  // Blends unless the colour is opaque.
  void SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, SkColor color, bool force_anti_aliasing_off);
  // For callers that decide on blending themselves, whatever the colour's alpha.
  void SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending, SkColor color,
              bool force_anti_aliasing_off);

  // Returns the same object under its own type, with no transfer of ownership; a quad of another
  // material fails a CHECK.
  static const SolidColorDrawQuad* MaterialCast(const DrawQuad* quad);

  // Fully transparent until one of the setters runs.
  SkColor color = SK_ColorTRANSPARENT;
  bool force_anti_aliasing_off = false;

 private:
  void ExtendValue(base::trace_event::TracedValue* value) const override;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_SOLID_COLOR_DRAW_QUAD_H_
