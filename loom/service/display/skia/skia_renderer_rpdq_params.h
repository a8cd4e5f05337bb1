#ifndef LOOM_SERVICE_DISPLAY_SKIA_SKIA_RENDERER_RPDQ_PARAMS_H_
#define LOOM_SERVICE_DISPLAY_SKIA_SKIA_RENDERER_RPDQ_PARAMS_H_

#include <optional>

#include "loom/service/display/skia/skia_renderer.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_image_filter.h"
#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/skia/sk_rrect.h"
#include "platform/skia/sk_shader.h"

namespace loom {

// What is applied to the pass's image, or to the single quad drawn in place of the pass.
struct SkiaRenderer::DrawRPDQParams {
  // Where the quad drawn in place of the pass lies, in the render-pass quad's space.
  struct BypassGeometry {
    SkMatrix transform;
    gfx::RectF rect;
    gfx::RectF visible_rect;
  };

  // Quad space. The colour filter is the image filter's equivalent when it has one; the image
  // filter stays set.
  sk_sp<SkImageFilter> image_filter;
  sk_sp<SkColorFilter> color_filter;
  // The image filter before the quad's filter origin and scale place it.
  sk_sp<SkImageFilter> unplaced_image_filter;
  sk_sp<SkImageFilter> backdrop_filter;
  sk_sp<SkShader> mask_shader;
  // Quad space.
  std::optional<SkRRect> backdrop_filter_bounds;
  // Quad space: what the quad may touch once its filters grow it.
  gfx::Rect filter_bounds;
  std::optional<BypassGeometry> bypass_geometry;

  bool HasLayerEffects() const { return image_filter || backdrop_filter || mask_shader; }
};

// Alpha scaled by truncate(opacity * 255) / 255, applied after `input` when there is one.
sk_sp<SkColorFilter> MakeOpacityFilter(float opacity, sk_sp<SkColorFilter> input);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SKIA_SKIA_RENDERER_RPDQ_PARAMS_H_
