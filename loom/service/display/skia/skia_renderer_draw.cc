/*
 * Turns quads into Skia canvas calls. DoDrawQuad computes a quad's DrawQuadParams, and
 * DrawQuadInternal flushes the image batch where needed and dispatches on the material to a draw
 * method, which changes the params as it goes. Colours and single images are drawn at once between
 * a save and a restore, while AddQuadToBatch holds images back until FlushBatchedQuads. All of
 * them draw to current_canvas_ and share the colour filter that GetContentColorFilter hands out
 * for the root canvas.
 */
#include <cmath>

#include "loom/service/display/skia/skia_output_surface.h"
#include "loom/service/display/skia/skia_renderer.h"
#include "loom/service/display/skia/skia_renderer_draw_quad_params.h"
#include "loom/service/display/skia/skia_renderer_image_batch.h"
#include "loom/service/display/skia/skia_renderer_rpdq_params.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/cc/base/debug_colors.h"
#include "platform/frame/quads/draw_quad_kinds.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/skia_conversions.h"
#include "platform/skia/sk_color_space.h"

namespace loom {
namespace {

// The output's 4x4 colour matrix as a 4x5 one with a zero translation column.
sk_sp<SkColorFilter> OutputColorMatrixFilter(const SkM44& matrix) {
  float values[20] = {};
  for (int row = 0; row < 4; ++row) {
    // The stride of 5 skips the last column: matrix.rc(1, 2) lands in values[7], while values[4],
    // [9], [14] and [19] stay zero.
    for (int col = 0; col < 4; ++col) values[row * 5 + col] = matrix.rc(row, col);
  }
  return SkColorFilters::Matrix(values);
}

sk_sp<SkColorFilter> DebugTintFilter(const DebugRendererSettings& settings, uint32_t frame_count) {
  if (!settings.tint_composited_content_modulate) {
    return SkColorFilters::Matrix(cc::DebugColors::TintCompositedContentColorTransformMatrix());
  }
  // Each of the three low bits dims one colour channel. Frame 12 gives 5, binary 101, so red and
  // blue scale by 0.7 and green stays at 1. The remainder stops at 6, so the three channels are
  // not all dimmed together, and one frame in seven is untinted.
  const uint32_t bits = frame_count % 7;
  float values[20] = {};
  for (int channel = 0; channel < 3; ++channel) {
    values[channel * 5 + channel] = (bits & (1u << channel)) ? 0.7f : 1.0f;
  }
  // Index 18 is row 3, column 3: alpha passes through unchanged.
  values[18] = 1.0f;
  return SkColorFilters::Matrix(values);
}

}  // namespace

void SkiaRenderer::DoDrawQuad(const DrawQuad* quad, const gfx::QuadF* clip_region) {
  TRACE_EVENT0("loom", "SkiaRenderer::DoDrawQuad");
  // Without a canvas there is nothing to draw on and the quad is dropped.
  if (!current_canvas_) return;
  std::optional<gfx::Rect> scissor_rect;
  if (is_scissor_enabled_) scissor_rect = scissor_rect_;
  DrawQuadParams params =
      CalculateDrawQuadParams(current_frame().window_matrix * current_frame().projection_matrix,
                              scissor_rect, *quad, clip_region);
  DrawQuadInternal(quad, nullptr, &params);
}

SkiaRenderer::DrawQuadParams SkiaRenderer::CalculateDrawQuadParams(
    const gfx::Transform& device_transform, const std::optional<gfx::Rect>& scissor_rect,
    const DrawQuad& quad, const gfx::QuadF* draw_region) {
  DrawQuadContext context;
  context.device_transform = device_transform;
  context.scissor_rect = scissor_rect;
  context.apply_rounded_corner = ShouldApplyRoundedCorner(&quad);
  // Only render pass quads can carry filters. CanFoldScissor reads this flag and keeps the scissor
  // as a real clip for a pass that has them.
  if (quad.material == DrawQuad::Material::kAggregatedRenderPass) {
    const AggregatedRenderPassId id =
        static_cast<const AggregatedRenderPassDrawQuad&>(quad).render_pass_id;
    context.pass_has_filters = FiltersForPass(id) || BackdropFiltersForPass(id);
  }
  return CalculateDrawQuadParams(*settings_, context, quad, draw_region);
}

void SkiaRenderer::DrawQuadInternal(const DrawQuad* quad, const DrawRPDQParams* rpdq_params,
                                    DrawQuadParams* params) {
  // Batched quads come earlier in paint order but are not on the canvas yet. They have to be
  // flushed before a quad that draws directly, or they would land on top of it.
  if (MustFlushBatchedQuads(*batch_, *quad, rpdq_params, *params)) FlushBatchedQuads();
  switch (quad->material) {
    case DrawQuad::Material::kDebugBorder:
      DrawDebugBorderQuad(static_cast<const DebugBorderDrawQuad*>(quad), params);
      return;
    case DrawQuad::Material::kPictureContent:
      DrawPictureQuad(static_cast<const PictureDrawQuad*>(quad), params);
      return;
    case DrawQuad::Material::kAggregatedRenderPass:
      DrawRenderPassQuad(static_cast<const AggregatedRenderPassDrawQuad*>(quad), params);
      return;
    case DrawQuad::Material::kSolidColor:
      DrawColoredQuad(SkColor4f::FromColor(static_cast<const SolidColorDrawQuad*>(quad)->color),
                      rpdq_params, params);
      return;
    case DrawQuad::Material::kStreamVideoContent:
      DrawStreamVideoQuad(static_cast<const StreamVideoDrawQuad*>(quad), rpdq_params, params);
      return;
    case DrawQuad::Material::kTextureContent:
      DrawTextureQuad(static_cast<const TextureDrawQuad*>(quad), rpdq_params, params);
      return;
    case DrawQuad::Material::kTiledContent:
      DrawTileDrawQuad(static_cast<const TileDrawQuad*>(quad), rpdq_params, params);
      return;
    case DrawQuad::Material::kYuvVideoContent:
      DrawYUVVideoQuad(static_cast<const YUVVideoDrawQuad*>(quad), rpdq_params, params);
      return;
    default:
      // A material without a case of its own shows up as a white quad.
      DrawColoredQuad(SkColors::kWhite, rpdq_params, params);
      return;
  }
}

void SkiaRenderer::DrawColoredQuad(SkColor4f color, const DrawRPDQParams* rpdq_params,
                                   DrawQuadParams* params) {
  TRACE_EVENT0("loom", "SkiaRenderer::DrawColoredQuad");
  // Restoring to this count at the end undoes the clips and matrices set below, however many saves
  // were made in between.
  const int save_count = current_canvas_->save();
  PrepareCanvas(params->scissor_rect, params->rounded_corner_bounds,
                &params->content_device_transform);
  if (rpdq_params) {
    PrepareColorOrCanvasForRPDQ(*rpdq_params, params, &color);
    if (rpdq_params->bypass_geometry) {
      // Concatenated after the device transform, so points go through the bypass transform first
      // and the device transform second.
      current_canvas_->concat(rpdq_params->bypass_geometry->transform);
    }
  }
  // This draw takes a bare colour and no paint, so the root filter has to be applied to the colour
  // itself, before opacity scales its alpha.
  if (sk_sp<SkColorFilter> filter = GetContentColorFilter()) {
    color = filter->filterColor4f(color, SkColorSpace::MakeSRGB().get(),
                                  current_canvas_->imageInfo().colorSpace());
  }
  // Alpha is rounded down to a whole step of 1/255: an opaque colour at opacity 0.5 gives 127.5,
  // which becomes 127/255.
  color.fA = std::floor(params->opacity * color.fA * 255.0f) / 255.0f;
  const SkPoint* clip = params->draw_region ? params->draw_region->data() : nullptr;
  current_canvas_->experimental_DrawEdgeAAQuad(gfx::RectFToSkRect(params->visible_rect), clip,
                                               static_cast<SkCanvas::QuadAAFlags>(params->aa_flags),
                                               color, params->blend_mode);
  current_canvas_->restoreToCount(save_count);
}

void SkiaRenderer::DrawSingleImage(const SkImage* image, const gfx::RectF& valid_texel_bounds,
                                   const DrawRPDQParams* rpdq_params, SkPaint* paint,
                                   DrawQuadParams* params) {
  TRACE_EVENT0("loom", "SkiaRenderer::DrawSingleImage");
  const int save_count = current_canvas_->save();
  PrepareCanvas(params->scissor_rect, params->rounded_corner_bounds,
                &params->content_device_transform);
  const SkMatrix* pre_view_matrix = nullptr;
  if (rpdq_params) {
    // Has to come before the opacity is reset below, so that it still sees the quad's own opacity
    // in params.
    PreparePaintOrCanvasForRPDQ(*rpdq_params, params, paint);
    if (rpdq_params->bypass_geometry) pre_view_matrix = &rpdq_params->bypass_geometry->transform;
  }
  // The paint carries the opacity.
  params->opacity = 1.0f;
  // Gets params by pointer and may adjust them, so it runs before MakeEntry reads them.
  const SkCanvas::SrcRectConstraint constraint =
      SkiaImageBatch::ResolveTextureConstraints(*image, valid_texel_bounds, params);
  // The second argument is an index into the matrix array passed to the draw: 0 picks
  // pre_view_matrix, and -1 means the entry has none.
  const SkCanvas::ImageSetEntry entry =
      SkiaImageBatch::MakeEntry(image, pre_view_matrix ? 0 : -1, *params);
  current_canvas_->experimental_DrawEdgeAAImageSet(
      &entry, 1, params->draw_region ? params->draw_region->data() : nullptr, pre_view_matrix,
      params->sampling, paint, constraint);
  current_canvas_->restoreToCount(save_count);
}

void SkiaRenderer::AddQuadToBatch(const SkImage* image, const gfx::RectF& valid_texel_bounds,
                                  DrawQuadParams* params) {
  // The batch gets its own reference to the image, because the draw may happen after the caller
  // has let go of it.
  batch_->Add(current_canvas_, GetContentColorFilter(), sk_ref_sp(image), valid_texel_bounds,
              params);
}

// Draws to whichever canvas is current, with that canvas's filter, so pending quads must be
// flushed before current_canvas_ changes.
void SkiaRenderer::FlushBatchedQuads() { batch_->Flush(current_canvas_, GetContentColorFilter()); }

void SkiaRenderer::PrepareCanvas(const std::optional<gfx::Rect>& scissor_rect,
                                 const std::optional<SkRRect>& rounded_corner_bounds,
                                 const gfx::Transform* transform) {
  // Both clips are in device space and so come before the concat; set after it, they would be
  // moved and scaled by the quad's own transform.
  if (scissor_rect) {
    current_canvas_->clipRect(gfx::RectToSkRect(*scissor_rect), /*anti_alias=*/false);
  }
  if (rounded_corner_bounds) current_canvas_->clipRRect(*rounded_corner_bounds, true);
  if (transform) current_canvas_->concat(gfx::TransformToFlattenedSkMatrix(*transform));
}

sk_sp<SkColorFilter> SkiaRenderer::GetContentColorFilter() const {
  // On a canvas other than the root's this is null, and content is drawn unfiltered.
  return current_canvas_ == root_canvas_ ? root_content_color_filter_ : nullptr;
}

// Only the root pass is tinted and colour-corrected; passes below it are composited into it.
// Made once per frame, so that drawing a quad allocates no filter.
sk_sp<SkColorFilter> SkiaRenderer::MakeRootContentColorFilter() const {
  sk_sp<SkColorFilter> output_filter;
  // An identity matrix changes no colour, so it gets no filter.
  if (!(output_surface_->color_matrix() == SkM44())) {
    output_filter = OutputColorMatrixFilter(output_surface_->color_matrix());
  }
  sk_sp<SkColorFilter> tint;
  if (debug_settings_->tint_composited_content) {
    tint = DebugTintFilter(*debug_settings_, frame_count_);
  }
  // Compose applies its second argument first: content is tinted, then the output matrix corrects
  // the tinted colour.
  if (output_filter && tint) return SkColorFilters::Compose(output_filter, tint);
  return output_filter ? output_filter : tint;
}

}  // namespace loom
