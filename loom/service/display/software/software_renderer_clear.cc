#include "loom/service/display/damage/opaque_cover.h"
#include "loom/service/display/software/software_renderer.h"
#include "loom/service/display/software/software_renderer_util.h"
#include "platform/cc/base/region.h"
#include "platform/gfx/skia_conversions.h"

namespace loom {

void SoftwareRenderer::ClearFramebuffer() {
  if (!current_canvas_ || !current_frame().current_render_pass->has_transparent_background) return;
  const SkIRect canvas = current_canvas_->getDeviceClipBounds();
  gfx::Rect target(canvas.x(), canvas.y(), canvas.width(), canvas.height());
  if (is_scissor_enabled_) target.Intersect(scissor_rect_);
  // Pixels that an opaque quad of the pass paints over need no clearing.
  cc::Region to_clear(target);
  to_clear.Subtract(OpaqueCover(*current_frame().current_render_pass, target));
  for (const gfx::Rect& rect : to_clear) {
    // A clear is drawn at once, on several threads, which is quicker than drawing it band by
    // band with the pass's queued draws.
    current_canvas_->save();
    current_canvas_->clipRect(gfx::RectToSkRect(rect), /*anti_alias=*/false);
    current_canvas_->clear(SK_ColorTRANSPARENT);
    current_canvas_->restore();
  }
}

cc::Region SoftwareRenderer::OpaqueCover(const AggregatedRenderPass& pass,
                                         const gfx::Rect& target) const {
  return loom::OpaqueCover(
      pass, target,
      [this](AggregatedRenderPassId id) {
        const cc::FilterOperations* backdrop = BackdropFiltersForPass(id);
        return backdrop && !backdrop->IsEmpty();
      },
      [this, &target](const DrawQuad& quad) { return OpaqueQuadRect(quad, target); });
}

gfx::Rect SoftwareRenderer::OpaqueQuadRect(const DrawQuad& quad, const gfx::Rect& target) const {
  std::optional<gfx::Rect> clip = quad.shared_quad_state->clip_rect;
  if (clip) clip = MoveFromDrawToWindowSpace(*clip);
  // The canvas draws the unit quad's part that the visible rect covers.
  return PixelsWhollyInside(QuadDeviceMatrix(quad),
                            ScaleProportional(gfx::RectF(quad.rect), gfx::RectF(quad.visible_rect)),
                            target, clip);
}

}  // namespace loom
