#include <cstdint>
#include <optional>

#include "loom/service/display/software_renderer.h"
#include "loom/service/display/software_renderer_util.h"
#include "platform/cc/base/region.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/gfx/skia_conversions.h"

namespace loom {

namespace {

// Smaller opaque quads save too little clearing to track. Past these many opaque quads looked
// at, or rectangles kept, the cover stops growing, so that a frame of many quads costs one cheap
// test per quad.
constexpr int64_t kMinCoverPixels = 64 * 64;
constexpr int kMaxCoverCandidates = 256;
constexpr int kMaxCoverRects = 64;

// Whether `quad` paints its colour whatever lies below it, wherever it covers a pixel fully.
bool PaintsOpaque(const DrawQuad& quad) {
  if (quad.material != DrawQuad::Material::kSolidColor) return false;
  const SharedQuadState& state = *quad.shared_quad_state;
  return state.sorting_context_id == 0 && state.opacity == 1.0f &&
         state.mask_filter_info.IsEmpty() &&
         (state.blend_mode == SkBlendMode::kSrcOver || state.blend_mode == SkBlendMode::kSrc) &&
         SkColorGetA(SolidColorDrawQuad::MaterialCast(&quad)->color) == 0xFF;
}

}  // namespace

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
  cc::Region cover;
  int candidates = 0;
  int rects = 0;
  for (const DrawQuad* quad : pass.quad_list) {
    // A backdrop filter reads pixels around its own, which must be cleared ones.
    if (quad->material == DrawQuad::Material::kAggregatedRenderPass) {
      const cc::FilterOperations* backdrop =
          BackdropFiltersForPass(AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id);
      if (backdrop && !backdrop->IsEmpty()) return cc::Region();
    }
    if (candidates == kMaxCoverCandidates || rects == kMaxCoverRects || !PaintsOpaque(*quad))
      continue;
    ++candidates;
    const gfx::Rect rect = OpaqueQuadRect(*quad, target);
    if (rect.size().GetArea() < kMinCoverPixels) continue;
    cover.Union(rect);
    ++rects;
  }
  return cover;
}

gfx::Rect SoftwareRenderer::OpaqueQuadRect(const DrawQuad& quad, const gfx::Rect& target) const {
  const SkMatrix matrix = QuadDeviceMatrix(quad);
  if (!matrix.rectStaysRect()) return gfx::Rect();
  // The rectangle as the canvas maps it; only the pixels wholly inside are painted over fully,
  // with or without anti-aliasing.
  SkRect drawn = matrix.mapRect(
      ScaleProportional(gfx::RectF(quad.rect), gfx::RectF(quad.visible_rect)).makeSorted());
  if (!drawn.isFinite() || !drawn.intersect(gfx::RectToSkRect(target))) return gfx::Rect();
  const SkIRect inner = drawn.roundIn();
  gfx::Rect rect(inner.x(), inner.y(), inner.width(), inner.height());
  if (const std::optional<gfx::Rect>& clip = quad.shared_quad_state->clip_rect)
    rect.Intersect(MoveFromDrawToWindowSpace(*clip));
  return rect;
}

}  // namespace loom
