#ifndef LOOM_SERVICE_DISPLAY_SKIA_SKIA_RENDERER_DRAW_QUAD_PARAMS_H_
#define LOOM_SERVICE_DISPLAY_SKIA_SKIA_RENDERER_DRAW_QUAD_PARAMS_H_

#include <array>
#include <optional>

#include "loom/service/display/skia/skia_renderer.h"
#include "platform/gfx/geometry/quad_f.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/skia/sk_blend_mode.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_point.h"
#include "platform/skia/sk_rrect.h"
#include "platform/skia/sk_sampling_options.h"

namespace loom {

// Where a quad is drawn, what part of its content, with which edges anti-aliased and under
// which clips.
struct SkiaRenderer::DrawQuadParams {
  // Quad space to device (window) space, flattened.
  gfx::Transform content_device_transform;
  gfx::RectF rect;
  // Quad space; the scissor and texture rules may shrink it.
  gfx::RectF visible_rect;
  // Equal to the visible rectangle at first; the material maps it into texel space.
  gfx::RectF vis_tex_coords;
  unsigned aa_flags = SkCanvas::kNone_QuadAAFlags;
  SkBlendMode blend_mode = SkBlendMode::kSrcOver;
  float opacity = 1.0f;
  SkSamplingOptions sampling;
  // Quad space: top edge from point 0 to 1, right 1 to 2, bottom 2 to 3, left 3 to 0.
  std::optional<std::array<SkPoint, 4>> draw_region;
  // Device space.
  std::optional<SkRRect> rounded_corner_bounds;
  // Device space.
  std::optional<gfx::Rect> scissor_rect;
};

struct SkiaRenderer::DrawQuadContext {
  // The frame's window matrix times its projection matrix.
  gfx::Transform device_transform;
  std::optional<gfx::Rect> scissor_rect;
  // The renderer base applies the quad's rounded corner.
  bool apply_rounded_corner = false;
  // For a render-pass quad: its pass has filters or backdrop filters.
  bool pass_has_filters = false;
};

// The paint a quad draws with: its blend mode and opacity, anti-aliased when any edge is, and
// `color_filter` when given.
SkPaint MakeSkiaQuadPaint(const SkiaRenderer::DrawQuadParams& params,
                          sk_sp<SkColorFilter> color_filter);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SKIA_SKIA_RENDERER_DRAW_QUAD_PARAMS_H_
