/*
 * Turns one draw quad into Skia canvas calls: DoDrawQuad gathers the frame's matrices and scissor
 * into parameters, DrawQuadInternal picks a path by material, and DrawColoredQuad paints on
 * current_canvas_. Images waiting in batch_ are flushed before a quad that cannot join them, which
 * keeps the painting order. The root pass alone gets a colour filter, built from the output's
 * colour matrix and the debug tint, so root_content_color_filter_ has to be set before root quads
 * are drawn.
 */
#include <cmath>

#include "loom/service/display/skia_output_surface.h"
#include "loom/service/display/skia_renderer.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/cc/base/debug_colors.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/skia/sk_color_space.h"
#include "platform/gfx/skia_conversions.h"

namespace loom {
namespace {

// The output's 4x4 colour matrix as a 4x5 one with a zero translation column.
sk_sp<SkColorFilter> OutputColorMatrixFilter(const SkM44& matrix) {
  // Row r, column c lands at r * 5 + c, so rc(1, 2) goes to slot 7, while slots 4, 9, 14 and 19
  // keep their zeros and add no offset.
  float values[20] = {};
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) values[row * 5 + col] = matrix.rc(row, col);
  }
  return SkColorFilters::Matrix(values);
}

sk_sp<SkColorFilter> DebugTintFilter(const DebugRendererSettings& settings, uint32_t frame_count) {
  if (!settings.tint_composited_content_modulate) {
    return SkColorFilters::Matrix(cc::DebugColors::TintCompositedContentColorTransformMatrix());
  }
  // The bits stay within 0 to 6, so the three colour channels are never dimmed together. Frame 5
  // gives binary 101 and dims red and blue; frame 7 wraps to 0 and leaves the colours as they are.
  const uint32_t bits = frame_count % 7;
  float values[20] = {};
  for (int channel = 0; channel < 3; ++channel) {
    values[channel * 5 + channel] = (bits & (1u << channel)) ? 0.7f : 1.0f;
  }
  // Slot 18 is alpha's own factor (3 * 5 + 3); left at zero it would make the content vanish.
  values[18] = 1.0f;
  return SkColorFilters::Matrix(values);
}

}  // namespace

void SkiaRenderer::DoDrawQuad(const DrawQuad* quad, const gfx::QuadF* clip_region) {
  TRACE_EVENT0("loom", "SkiaRenderer::DoDrawQuad");
  if (!current_canvas_) return;
  SkiaDrawQuadContext context;
  context.device_transform = current_frame().window_matrix * current_frame().projection_matrix;
  if (is_scissor_enabled_) context.scissor_rect = scissor_rect_;
  context.apply_rounded_corner = ShouldApplyRoundedCorner(quad);
  SkiaDrawQuadParams params = CalculateSkiaDrawQuadParams(*settings_, context, *quad, clip_region);
  DrawQuadInternal(quad, &params);
}

void SkiaRenderer::DrawQuadInternal(const DrawQuad* quad, SkiaDrawQuadParams* params) {
  if (batch_.MustFlush(*quad, /*has_rpdq_params=*/false, *params)) {
    batch_.Flush(current_canvas_, GetContentColorFilter());
  }
  switch (quad->material) {
    case DrawQuad::Material::kSolidColor:
      DrawColoredQuad(SkColor4f::FromColor(static_cast<const SolidColorDrawQuad*>(quad)->color),
                      params);
      return;
    case DrawQuad::Material::kDebugBorder:
    case DrawQuad::Material::kPictureContent:
    case DrawQuad::Material::kAggregatedRenderPass:
    case DrawQuad::Material::kStreamVideoContent:
    case DrawQuad::Material::kTextureContent:
    case DrawQuad::Material::kTiledContent:
    case DrawQuad::Material::kYuvVideoContent:
      // Drawn by their materials, which this renderer does not have yet.
      return;
    default:
      DrawColoredQuad(SkColors::kWhite, params);
      return;
  }
}

void SkiaRenderer::DrawColoredQuad(SkColor4f color, SkiaDrawQuadParams* params) {
  TRACE_EVENT0("loom", "SkiaRenderer::DrawColoredQuad");
  current_canvas_->save();
  PrepareCanvas(params->scissor_rect, params->rounded_corner_bounds,
                &params->content_device_transform);
  if (sk_sp<SkColorFilter> filter = GetContentColorFilter()) {
    color = filter->filterColor4f(color, SkColorSpace::MakeSRGB().get(),
                                  current_canvas_->imageInfo().colorSpace());
  }
  // Alpha is rounded down to a whole 1/255 step: opacity 0.5 on an opaque colour gives 127.5,
  // hence 127/255.
  color.fA = std::floor(params->opacity * color.fA * 255.0f) / 255.0f;
  // A null clip makes Skia fill the whole visible rect instead of the region's four points.
  const SkPoint* clip = params->draw_region ? params->draw_region->data() : nullptr;
  current_canvas_->experimental_DrawEdgeAAQuad(gfx::RectFToSkRect(params->visible_rect), clip,
                                               static_cast<SkCanvas::QuadAAFlags>(params->aa_flags),
                                               color, params->blend_mode);
  current_canvas_->restore();
}

void SkiaRenderer::PrepareCanvas(const std::optional<gfx::Rect>& scissor_rect,
                                 const std::optional<SkRRect>& rounded_corner_bounds,
                                 const gfx::Transform* transform) {
  // Both clips come before the concat because they are not in the quad's own space; after it, the
  // quad's transform would move them too. The caller saves and restores the canvas around this.
  if (scissor_rect) {
    current_canvas_->clipRect(gfx::RectToSkRect(*scissor_rect), /*anti_alias=*/false);
  }
  if (rounded_corner_bounds) current_canvas_->clipRRect(*rounded_corner_bounds, true);
  if (transform) current_canvas_->concat(gfx::TransformToFlattenedSkMatrix(*transform));
}

sk_sp<SkColorFilter> SkiaRenderer::GetContentColorFilter() const {
  return current_canvas_ == root_canvas_ ? root_content_color_filter_ : nullptr;
}

// Only the root pass is tinted and colour-corrected; passes below it are composited into it.
// Made once per frame, so that drawing a quad allocates no filter.
sk_sp<SkColorFilter> SkiaRenderer::MakeRootContentColorFilter() const {
  sk_sp<SkColorFilter> output_filter;
  if (!(output_surface_->color_matrix() == SkM44())) {
    output_filter = OutputColorMatrixFilter(output_surface_->color_matrix());
  }
  sk_sp<SkColorFilter> tint;
  if (debug_settings_->tint_composited_content) {
    tint = DebugTintFilter(*debug_settings_, frame_count_);
  }
  // Compose runs its second argument first, so the content is tinted and the result then goes
  // through the output's matrix.
  if (output_filter && tint) return SkColorFilters::Compose(output_filter, tint);
  return output_filter ? output_filter : tint;
}

}  // namespace loom
