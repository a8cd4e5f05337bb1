#include "loom/service/display/damage/opaque_cover.h"

#include <cstdint>

#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/gfx/skia_conversions.h"

namespace loom {

namespace {

// Smaller opaque quads save too little clearing to track. Past these many opaque quads looked
// at, or rectangles kept, the cover stops growing, so that a frame of many quads costs one cheap
// test per quad.
constexpr int64_t kMinCoverPixels = 32 * 32;
constexpr int kMaxCoverCandidates = 256;
constexpr int kMaxCoverRects = 64;

}  // namespace

bool PaintsOpaque(const DrawQuad& quad) {
  if (quad.material != DrawQuad::Material::kSolidColor) return false;
  const SharedQuadState& state = *quad.shared_quad_state;
  return state.sorting_context_id == 0 && state.opacity == 1.0f &&
         state.mask_filter_info.IsEmpty() &&
         (state.blend_mode == SkBlendMode::kSrcOver || state.blend_mode == SkBlendMode::kSrc) &&
         SkColorGetA(SolidColorDrawQuad::MaterialCast(&quad)->color) == 0xFF;
}

gfx::Rect PixelsWhollyInside(const SkMatrix& matrix, const SkRect& rect, const gfx::Rect& target,
                             const std::optional<gfx::Rect>& clip) {
  if (!matrix.rectStaysRect()) return gfx::Rect();
  SkRect drawn = matrix.mapRect(rect.makeSorted());
  if (!drawn.isFinite() || !drawn.intersect(gfx::RectToSkRect(target))) return gfx::Rect();
  const SkIRect inner = drawn.roundIn();
  gfx::Rect pixels(inner.x(), inner.y(), inner.width(), inner.height());
  if (clip) pixels.Intersect(*clip);
  return pixels;
}

cc::Region OpaqueCover(const AggregatedRenderPass& pass, const gfx::Rect& target,
                       const std::function<bool(AggregatedRenderPassId)>& reads_backdrop,
                       const std::function<gfx::Rect(const DrawQuad&)>& covered) {
  cc::Region cover;
  int candidates = 0;
  int rects = 0;
  for (const DrawQuad* quad : pass.quad_list) {
    // A backdrop filter reads pixels around its own, which must be cleared ones.
    if (quad->material == DrawQuad::Material::kAggregatedRenderPass &&
        reads_backdrop(AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id)) {
      return cc::Region();
    }
    if (candidates == kMaxCoverCandidates || rects == kMaxCoverRects || !PaintsOpaque(*quad))
      continue;
    ++candidates;
    const gfx::Rect rect = covered(*quad);
    if (rect.size().GetArea() < kMinCoverPixels) continue;
    cover.Union(rect);
    ++rects;
  }
  return cover;
}

}  // namespace loom
