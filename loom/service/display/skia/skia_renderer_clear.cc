#include <optional>

#include "loom/service/display/damage/opaque_cover.h"
#include "loom/service/display/skia/skia_renderer.h"
#include "platform/cc/base/region.h"
#include "platform/gfx/skia_conversions.h"
#include "platform/skia/sk_paint.h"

namespace loom {

void SkiaRenderer::ClearFramebuffer() {
  if (!current_canvas_ || !current_frame().current_render_pass->has_transparent_background) {
    return;
  }
  const SkIRect canvas = current_canvas_->getDeviceClipBounds();
  gfx::Rect target(canvas.x(), canvas.y(), canvas.width(), canvas.height());
  if (is_scissor_enabled_) target.Intersect(scissor_rect_);
  // Pixels that an opaque quad of the pass paints over need no clearing. A colour filter on the
  // root's content may leave an opaque colour translucent.
  cc::Region to_clear(target);
  if (!GetContentColorFilter()) {
    to_clear.Subtract(OpaqueCover(
        *current_frame().current_render_pass, target,
        [this](AggregatedRenderPassId id) {
          const cc::FilterOperations* backdrop = BackdropFiltersForPass(id);
          return backdrop && !backdrop->IsEmpty();
        },
        [this, &target](const DrawQuad& quad) { return OpaqueQuadRect(quad, target); }));
  }
  // The rects are whole pixels, so one aliased rect draw writes what a clip to the rect would let
  // a paint write, without a save, clip and restore to record and replay around it.
  SkPaint paint;
  paint.setColor4f(SkColors::kTransparent);
  paint.setBlendMode(SkBlendMode::kSrc);
  paint.setAntiAlias(false);
  for (const gfx::Rect& rect : to_clear) current_canvas_->drawRect(gfx::RectToSkRect(rect), paint);
}

gfx::Rect SkiaRenderer::OpaqueQuadRect(const DrawQuad& quad, const gfx::Rect& target) const {
  // The matrix and rect that DrawColoredQuad draws with.
  gfx::Transform transform = current_frame().window_matrix * current_frame().projection_matrix *
                             quad.shared_quad_state->quad_to_target_transform;
  transform.FlattenTo2d();
  std::optional<gfx::Rect> clip = quad.shared_quad_state->clip_rect;
  if (clip) clip = MoveFromDrawToWindowSpace(*clip);
  return PixelsWhollyInside(gfx::TransformToFlattenedSkMatrix(transform),
                            gfx::RectFToSkRect(gfx::RectF(quad.visible_rect)), target, clip);
}

}  // namespace loom
