/*
 * Turns texture, video, tile, picture and debug border quads into Skia calls on the current
 * canvas. The image paths lock the quad's resource, wrap it in a promise image, work out which
 * texels the visible rect covers, and settle how its colours reach the current pass's colour
 * space. Texture, stream video and tile images that need no paint of their own join `batch_`; the
 * rest go out through `DrawSingleImage` with a paint built for that quad. Pictures, replayed tiles
 * and borders are drawn straight on `current_canvas_` inside a save and restore pair. The texture
 * coordinates must be stored in `params` before a converted image is asked for, because that
 * decision reads them.
 */
#include <array>
#include <utility>
#include <vector>

#include "loom/service/display/color/whole_texel_draw.h"
#include "loom/service/display/skia/skia_output_surface.h"
#include "loom/service/display/skia/skia_renderer.h"
#include "loom/service/display/skia/skia_renderer_draw_quad_params.h"
#include "loom/service/display/skia/skia_renderer_image_batch.h"
#include "loom/service/display/skia/skia_renderer_rpdq_params.h"
#include "platform/base/logging.h"
#include "platform/base/metrics/histogram_macros.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/cc/base/math_util.h"
#include "platform/cc/base/scoped_subnormal_float_disabler.h"
#include "platform/cc/paint/display_item_list.h"
#include "platform/cc/paint/paint_op_buffer.h"
#include "platform/frame/quads/draw_quad_kinds.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/gfx/skia_conversions.h"
#include "platform/skia/ext/opacity_filter_canvas.h"
#include "platform/skia/sk_gradient_shader.h"
#include "platform/skia/sk_mask_filter.h"

namespace loom {
namespace {

// Scales normalised corners to texels of the image, so (0,0) and (1,1) on a 10x10 image give a
// 10x10 rect. The bounding rect sorts the corners, so swapped corners give the same rect and
// mirror nothing.
gfx::RectF UVRect(const SkImage& image, const gfx::PointF& top_left,
                  const gfx::PointF& bottom_right) {
  gfx::RectF uv = gfx::BoundingRect(top_left, bottom_right);
  uv.Scale(image.width(), image.height());
  return uv;
}

// A zero in either dimension counts as no size given, and the image's own size is used instead.
gfx::RectF ResourceBounds(const gfx::Size& resource_size_in_pixels, const SkImage& image) {
  if (resource_size_in_pixels.width() != 0 && resource_size_in_pixels.height() != 0) {
    return gfx::RectF(gfx::SizeF(resource_size_in_pixels));
  }
  return gfx::RectF(0, 0, image.width(), image.height());
}

// Cuts the source down in proportion to the visible part of the quad. For a quad 100 wide showing
// texels 0 to 50, a visible rect from 20 to 60 maps to texels 10 to 30.
gfx::RectF VisibleTexCoords(const gfx::RectF& source, const DrawQuad& quad,
                            const SkiaRenderer::DrawQuadParams& params) {
  return cc::MathUtil::ScaleRectProportional(source, gfx::RectF(quad.rect), params.visible_rect);
}

// Tiles that need no blending may replay their recorded paint operations.
bool TileNeedsNoBlending(const TileDrawQuad& quad) {
  // Reads the quad's own state rather than the draw params, so the tile path can ask before it
  // locks the resource. The same test later decides whether replayed operations need a layer.
  const SharedQuadState& sqs = *quad.shared_quad_state;
  return !quad.needs_blending && sqs.opacity >= 1.0f && sqs.blend_mode == SkBlendMode::kSrcOver &&
         sqs.mask_filter_info.rounded_corner_bounds().IsEmpty();
}

// Halves and quarters are rounded up and must match exactly: for 1920x1080 luma, 960x540 chroma is
// 4:2:0, while 961x540 is unknown. The checks run from the largest chroma width down, so for a
// luma plane one pixel wide, where the candidate widths are all 1, the full-width answer wins.
SkYUVAInfo::Subsampling SubsamplingOf(const gfx::Size& y, const gfx::Size& uv) {
  const int w = y.width(), h = y.height();
  if (uv.height() == h) {
    if (uv.width() == w) return SkYUVAInfo::Subsampling::k444;
    if (uv.width() == (w + 1) / 2) return SkYUVAInfo::Subsampling::k422;
    if (uv.width() == (w + 3) / 4) return SkYUVAInfo::Subsampling::k411;
  } else if (uv.height() == (h + 1) / 2) {
    if (uv.width() == w) return SkYUVAInfo::Subsampling::k440;
    if (uv.width() == (w + 1) / 2) return SkYUVAInfo::Subsampling::k420;
    if (uv.width() == (w + 3) / 4) return SkYUVAInfo::Subsampling::k410;
  }
  return SkYUVAInfo::Subsampling::kUnknown;
}

// Cubic resampling, linear filtering or any mipmap mode makes this false, since those can mix
// several texels into a pixel.
bool IsPlainNearest(const SkSamplingOptions& sampling) {
  return !sampling.useCubic && sampling.cubic.B == 0 && sampling.cubic.C == 0 &&
         sampling.filter == SkFilterMode::kNearest && sampling.mipmap == SkMipmapMode::kNone;
}

// `params.vis_tex_coords` must already be set for the quad being drawn; a stale value would give
// an answer about other texels.
bool SamplesWholeTexels(const SkiaRenderer::DrawQuadParams& params) {
  return DrawsWholeTexels(params.content_device_transform, params.visible_rect,
                          params.vis_tex_coords, IsPlainNearest(params.sampling));
}

// The region's four points and the visible rect are both in the quad's space, before the device
// transform. A caller that draws without that transform on the canvas has to map the path itself.
SkPath RegionOrRectPath(const SkiaRenderer::DrawQuadParams& params) {
  SkPath path;
  if (params.draw_region) {
    path.addPoly(params.draw_region->data(), 4, /*close=*/true);
  } else {
    path.addRect(gfx::RectFToSkRect(params.visible_rect));
  }
  return path;
}

}  // namespace

// The result holds raw pointers taken from the locked context, so it owns neither the image nor
// the paint operations. An invalid id gives an empty result without locking anything. With
// `raw_draw` a resource may yield paint operations instead of an image, so callers that pass true
// must check for those too.
SkiaRenderer::LockedImage SkiaRenderer::LockResourceImage(
    ResourceId id, bool maybe_concurrent_reads, SkAlphaType alpha_type, GrSurfaceOrigin origin,
    const std::optional<gfx::ColorSpace>& override_color_space, bool raw_draw) {
  if (id == kInvalidResourceId) return LockedImage();
  ExternalUseClient::ImageContext* context = lock_set_for_external_use_->LockResource(
      id, maybe_concurrent_reads, /*is_video_plane=*/false, override_color_space, raw_draw);
  // Alpha type and origin describe how an image is to be built, so they are set only while the
  // context has none; an image that already exists keeps the values it was made with.
  if (!context->image()) {
    context->set_alpha_type(alpha_type);
    context->set_origin(origin);
  }
  skia_output_surface_->MakePromiseSkImage(context);
  LockedImage locked{context->image().get(), context->paint_op_buffer(), context->clear_color(),
                     context};
  // `Allow()` comes last so that the log limiter is consulted only for real failures.
  if (!locked.image && !locked.paint_op_buffer && image_failure_log_.Allow())
    LOG(ERROR) << "Failed to create the promise sk image or get paint ops.";
  return locked;
}

// Tries to swap the locked image for one whose texels are already converted. On success the filter
// is cleared, and the caller can then treat the quad as needing no conversion, which lets it join
// the batch. Otherwise both stay as they were, and the caller must put the filter in its paint.
void SkiaRenderer::UseConvertedImage(const DrawQuad& quad, LockedImage* locked,
                                     const DrawQuadParams& params,
                                     sk_sp<SkColorFilter>* conversion) {
  if (!*conversion) return;
  SkiaOutputSurface::ConvertedImage converted;
  // Converting ahead of sampling matches converting afterwards when each pixel takes one whole
  // texel. If neighbouring texels were mixed, a non-linear conversion would give different colours
  // depending on the order.
  if (SamplesWholeTexels(params)) {
    converted = skia_output_surface_->MakeConvertedPromiseSkImage(
        locked->context, *conversion, ToSkColorSpace(CurrentRenderPassColorSpace()));
  }
  // Runs on both outcomes: without a converted image the conversion is counted as recurring with
  // each draw.
  PriceConversion(quad, /*each_draw=*/!converted.image, converted.converted_pixels);
  if (!converted.image) return;
  locked->image = converted.image;
  conversion->reset();
}

// Locks two to four planes and joins them in one promise image tagged with `dst_color_space`. The
// contexts are returned along with it because the caller may need the same planes again for a
// converted image.
SkiaRenderer::LockedYUV SkiaRenderer::LockYUVImage(const YUVVideoDrawQuad* quad,
                                                   sk_sp<SkColorSpace> dst_color_space) {
  // One resource id for both U and V means that they share a plane, which must then be locked and
  // listed once.
  const bool interleaved_uv = quad->u_plane_resource_id() == quad->v_plane_resource_id();
  const bool has_alpha = quad->a_plane_resource_id() != kInvalidResourceId;
  SkYUVAInfo::PlaneConfig config;
  if (interleaved_uv) {
    config = has_alpha ? SkYUVAInfo::PlaneConfig::kY_UV_A : SkYUVAInfo::PlaneConfig::kY_UV;
  } else {
    config = has_alpha ? SkYUVAInfo::PlaneConfig::kY_U_V_A : SkYUVAInfo::PlaneConfig::kY_U_V;
  }
  // The order Y, U, V, alpha has to agree with the plane config chosen above. Interleaved chroma
  // without alpha fills two slots, separate chroma with alpha fills four.
  std::array<ResourceId, SkYUVAInfo::kMaxPlanes> planes;
  size_t count = 0;
  planes[count++] = quad->y_plane_resource_id();
  planes[count++] = quad->u_plane_resource_id();
  if (!interleaved_uv) planes[count++] = quad->v_plane_resource_id();
  if (has_alpha) planes[count++] = quad->a_plane_resource_id();
  LockedYUV locked{.contexts = std::vector<ExternalUseClient::ImageContext*>(count),
                   .config = config,
                   .subsampling = SubsamplingOf(quad->ya_tex_size, quad->uv_tex_size)};
  for (size_t i = 0; i < count; ++i) {
    locked.contexts[i] = lock_set_for_external_use_->LockResource(
        planes[i], /*maybe_concurrent_reads=*/true, /*is_video_plane=*/true, std::nullopt, false);
  }
  locked.image = skia_output_surface_->MakePromiseSkImageFromYUV(
      locked.contexts, std::move(dst_color_space), config, locked.subsampling);
  if (!locked.image && image_failure_log_.Allow())
    LOG(ERROR) << "Failed to create the promise sk yuva image.";
  return locked;
}

// A plain texture goes to the batch; one with render pass effects, a pending conversion, a visible
// background or vertex opacity gets its own paint. That paint is built up in layers: vertex
// opacity as a factor or mask, then the background, then the conversion placed innermost.
void SkiaRenderer::DrawTextureQuad(const TextureDrawQuad* quad, const DrawRPDQParams* rpdq_params,
                                   DrawQuadParams* params) {
  TRACE_EVENT0("loom", "SkiaRenderer::DrawTextureQuad");
  if (quad->resource_id() == kInvalidResourceId) return;
  sk_sp<SkColorFilter> conversion =
      ConversionIntoCurrentPass(resource_provider_->GetColorSpace(quad->resource_id()),
                                quad->is_video_frame, quad->resource_id());
  // Converted by the filter, so the image is tagged with the space it is drawn in.
  std::optional<gfx::ColorSpace> override_color_space;
  if (conversion) override_color_space = CurrentRenderPassColorSpace();
  LockedImage locked =
      LockResourceImage(quad->resource_id(), /*maybe_concurrent_reads=*/true,
                        quad->premultiplied_alpha ? kPremul_SkAlphaType : kUnpremul_SkAlphaType,
                        quad->y_flipped ? kBottomLeft_GrSurfaceOrigin : kTopLeft_GrSurfaceOrigin,
                        override_color_space, false);
  if (!locked.image) return;
  // Has to come before `UseConvertedImage`, which judges by these coordinates whether whole texels
  // are sampled.
  params->vis_tex_coords = VisibleTexCoords(
      UVRect(*locked.image, quad->uv_top_left, quad->uv_bottom_right), *quad, *params);
  UseConvertedImage(*quad, &locked, *params, &conversion);
  // Bound only now, since the call above may have replaced `locked.image`.
  const SkImage& image = *locked.image;
  const gfx::RectF valid_texel_bounds = ResourceBounds(quad->resource_size_in_pixels, image);

  // An opaque image would hide the background completely, so such a quad can still be batched.
  const bool blend_background =
      quad->background_color != SK_ColorTRANSPARENT && image.alphaType() != kOpaque_SkAlphaType;
  const float* o = quad->vertex_opacity;
  const bool vertex_opacity = o[0] < 1.0f || o[1] < 1.0f || o[2] < 1.0f || o[3] < 1.0f;
  if (!rpdq_params && !conversion && !blend_background && !vertex_opacity) {
    AddQuadToBatch(&image, valid_texel_bounds, params);
    return;
  }

  // Quads already waiting in the batch were meant to lie beneath this one, so they must reach the
  // canvas first.
  if (!batch_->empty()) FlushBatchedQuads();
  SkPaint paint = MakeSkiaQuadPaint(*params, GetContentColorFilter());
  float opacity = 1.0f;
  // The opacity is moved out of `params`, leaving 1 there, so that the gradient or background
  // filter below can absorb it without its being applied a second time.
  if (!rpdq_params) opacity = std::exchange(params->opacity, 1.0f);

  if (vertex_opacity) {
    const gfx::RectF& visible = params->visible_rect;
    SkPoint points[2];
    // The vertices run upper left, lower left, lower right, upper right. Equal values along the
    // left edge and along the right edge make a horizontal ramp; equal values along the top and
    // along the bottom make a vertical one. Four values that fit neither pattern draw nothing.
    if (o[0] == o[1] && o[2] == o[3]) {
      points[0] = {visible.x(), visible.CenterPoint().y()};
      points[1] = {visible.right(), visible.CenterPoint().y()};
    } else if (o[0] == o[3] && o[1] == o[2]) {
      points[0] = {visible.CenterPoint().x(), visible.y()};
      points[1] = {visible.CenterPoint().x(), visible.bottom()};
    } else {
      return;
    }
    // Given the pairing found above, this equality means that all four vertices agree, so a plain
    // factor will do: 0.5 at each vertex with a quad opacity of 0.5 gives 0.25.
    if (o[0] == o[2]) {
      opacity *= o[0];
    } else {
      // The mask uses only the alpha of these colours. Vertex values of 1 and 0.5 with a quad
      // opacity of 0.8 ramp from 0.8 to 0.4, and the opacity is then reset because the mask
      // already contains it.
      const SkColor4f colors[2] = {{0.5f, 0.5f, 0.5f, o[0] * opacity},
                                   {0.5f, 0.5f, 0.5f, o[2] * opacity}};
      paint.setMaskFilter(SkShaderMaskFilter::Make(
          SkGradientShader::MakeLinear(points, colors, nullptr, nullptr, 2, SkTileMode::kClamp)));
      opacity = 1.0f;
    }
  }
  if (blend_background) {
    // With `kDstOver` the filter's input, the texel, stays on top and the background colour fills
    // in where the texel is translucent.
    sk_sp<SkColorFilter> background =
        SkColorFilters::Blend(quad->background_color, SkBlendMode::kDstOver);
    // Opacity has to fade the blended result. Left in the paint's alpha it would fade the texel
    // before the filter ran, and the background would fill the gap at full strength.
    if (opacity < 1.0f) {
      background = MakeOpacityFilter(opacity, std::move(background));
      opacity = 1.0f;
    }
    // `Compose` runs its second argument first, so the filter already in the paint sees the texel
    // before the background is added.
    paint.setColorFilter(SkColorFilters::Compose(std::move(background), paint.refColorFilter()));
  }
  // The texels are converted before anything else sees them.
  if (conversion) {
    paint.setColorFilter(SkColorFilters::Compose(paint.refColorFilter(), std::move(conversion)));
  }
  if (!rpdq_params) paint.setAlphaf(opacity);
  DrawSingleImage(&image, valid_texel_bounds, rpdq_params, &paint, params);
}

// The image is locked with an sRGB override and gets no conversion filter, so render pass effects
// are the only thing that keeps it out of the batch.
void SkiaRenderer::DrawStreamVideoQuad(const StreamVideoDrawQuad* quad,
                                       const DrawRPDQParams* rpdq_params, DrawQuadParams* params) {
  TRACE_EVENT0("loom", "SkiaRenderer::DrawStreamVideoQuad");
  const LockedImage locked =
      LockResourceImage(quad->resource_id(), /*maybe_concurrent_reads=*/true, kUnpremul_SkAlphaType,
                        kTopLeft_GrSurfaceOrigin, gfx::ColorSpace::CreateSRGB(), false);
  if (!locked.image) return;
  params->vis_tex_coords = VisibleTexCoords(
      UVRect(*locked.image, quad->uv_top_left, quad->uv_bottom_right), *quad, *params);
  const gfx::RectF valid_texel_bounds =
      ResourceBounds(quad->resource_size_in_pixels, *locked.image);
  if (!rpdq_params) {
    AddQuadToBatch(locked.image, valid_texel_bounds, params);
    return;
  }
  SkPaint paint = MakeSkiaQuadPaint(*params, GetContentColorFilter());
  DrawSingleImage(locked.image, valid_texel_bounds, rpdq_params, &paint, params);
}

void SkiaRenderer::DrawTileDrawQuad(const TileDrawQuad* quad, const DrawRPDQParams* rpdq_params,
                                    DrawQuadParams* params) {
  TRACE_EVENT0("loom", "SkiaRenderer::DrawTileDrawQuad");
  // This is only a request: the lock below may still come back with an image, and the code after
  // it handles both results.
  const bool raw_draw = is_using_raw_draw_ && TileNeedsNoBlending(*quad);
  // Replayed paint operations are not converted.
  sk_sp<SkColorFilter> conversion;
  if (!raw_draw) conversion = TileConversion(*quad);
  LockedImage locked =
      LockResourceImage(quad->resource_id(), /*maybe_concurrent_reads=*/false,
                        quad->is_premultiplied ? kPremul_SkAlphaType : kUnpremul_SkAlphaType,
                        kTopLeft_GrSurfaceOrigin, std::nullopt, raw_draw);
  // A tile's texture coordinates are already in texels, so unlike those of a texture quad they are
  // not scaled by the image size.
  params->vis_tex_coords = VisibleTexCoords(quad->tex_coord_rect, *quad, *params);
  UMA_HISTOGRAM_BOOLEAN("Compositing.SkiaRenderer.DrawTileDrawQuad.CDT.IsTranslateOnly",
                        params->content_device_transform.IsIdentityOrTranslation());
  if (is_using_raw_draw_) {
    UMA_HISTOGRAM_BOOLEAN("Compositing.SkiaRenderer.DrawTileDrawQuad.UsingRawDraw",
                          locked.paint_op_buffer != nullptr);
  }
  // Checked before the image, because a replayed tile may have no image at all.
  if (locked.paint_op_buffer) {
    DrawPaintOpBuffer(locked.paint_op_buffer, locked.clear_color, quad, params);
    return;
  }
  if (!locked.image) return;
  // The conversion was skipped in the hope of a replay. An image came back instead, so it has to
  // be worked out now.
  if (raw_draw) conversion = TileConversion(*quad);
  UseConvertedImage(*quad, &locked, *params, &conversion);
  // Only the layer's last row and column of tiles may hold texels past their content.
  gfx::RectF valid_texel_bounds(gfx::SizeF(quad->texture_size));
  const gfx::Rect& layer = quad->shared_quad_state->quad_layer_rect;
  // In a layer 114 wide with 64-texel tiles, the second tile spans 64 to 114 and its valid width
  // shrinks to 50; the first ends at 64 and keeps its full texture width.
  if (quad->rect.right() == layer.right()) {
    valid_texel_bounds.set_width(quad->tex_coord_rect.right());
  }
  if (quad->rect.bottom() == layer.bottom()) {
    valid_texel_bounds.set_height(quad->tex_coord_rect.bottom());
  }
  if (!rpdq_params && !conversion) {
    AddQuadToBatch(locked.image, valid_texel_bounds, params);
    return;
  }
  if (!batch_->empty()) FlushBatchedQuads();
  // The conversion is the inner filter, so the content filter works on converted colours.
  // `Compose` accepts a null on either side.
  SkPaint paint = MakeSkiaQuadPaint(
      *params, SkColorFilters::Compose(GetContentColorFilter(), std::move(conversion)));
  DrawSingleImage(locked.image, valid_texel_bounds, rpdq_params, &paint, params);
}

sk_sp<SkColorFilter> SkiaRenderer::TileConversion(const TileDrawQuad& quad) {
  return ConversionIntoCurrentPass(resource_provider_->GetColorSpace(quad.resource_id()), false,
                                   quad.resource_id());
}

// Replays the recorded operations on the current canvas in place of a tile image. Clips, the
// optional layer and the mapping are all undone by the one `restoreToCount` at the end.
void SkiaRenderer::DrawPaintOpBuffer(const cc::PaintOpBuffer* buffer,
                                     const std::optional<SkColor4f>& clear_color,
                                     const TileDrawQuad* quad, DrawQuadParams* params) {
  TRACE_EVENT0("loom", "SkiaRenderer::DrawPaintOpBuffer");
  if (!batch_->empty()) FlushBatchedQuads();
  const int save_count = current_canvas_->save();
  PrepareCanvas(params->scissor_rect, params->rounded_corner_bounds,
                &params->content_device_transform);
  const SkRect visible = gfx::RectFToSkRect(params->visible_rect);
  current_canvas_->clipRect(visible, /*anti_alias=*/false);
  if (params->draw_region) {
    current_canvas_->clipPath(RegionOrRectPath(*params),
                              params->aa_flags != SkCanvas::kNone_QuadAAFlags);
  }
  // The layer makes opacity and blend mode act once on the finished tile; applied to single
  // operations, they would show wherever operations overlap.
  if (!TileNeedsNoBlending(*quad)) {
    const SkPaint paint = MakeSkiaQuadPaint(*params, nullptr);
    current_canvas_->saveLayer(visible, &paint);
  }
  // Drawn before the scaling below, so it fills the clipped area in quad space whatever the
  // recording covers.
  if (clear_color) current_canvas_->drawColor(*clear_color, SkBlendMode::kSrcOver);
  const gfx::RectF& tex = quad->tex_coord_rect;
  const float scale_x = quad->rect.width() / tex.width();
  const float scale_y = quad->rect.height() / tex.height();
  // Lines up the first visible texel with the visible rect. With a scale of 2, a visible rect
  // starting at 6 has its first texel at 3, the translation is 6 - 3 * 2 = 0, and texel 3 lands on
  // 6. The scales divide by the size of `tex_coord_rect`, which must not be empty.
  current_canvas_->translate(params->visible_rect.x() - params->vis_tex_coords.x() * scale_x,
                             params->visible_rect.y() - params->vis_tex_coords.y() * scale_y);
  current_canvas_->scale(scale_x, scale_y);
  buffer->Playback(current_canvas_);
  current_canvas_->restoreToCount(save_count);
}

// Draws the frame alone, not through the batch. The conversion either goes into a separate
// converted image or stays in the paint as a filter, and any content filter is applied after it.
void SkiaRenderer::DrawYUVVideoQuad(const YUVVideoDrawQuad* quad, const DrawRPDQParams* rpdq_params,
                                    DrawQuadParams* params) {
  TRACE_EVENT0("loom", "SkiaRenderer::DrawYUVVideoQuad");
  if (quad->y_plane_resource_id() == kInvalidResourceId) return;
  // Video that does not state a valid colour space is taken as BT.709.
  const gfx::ColorSpace src_color_space =
      quad->video_color_space.IsValid() ? quad->video_color_space : gfx::ColorSpace::CreateREC709();
  gfx::ColorSpace dst_color_space = CurrentRenderPassColorSpace();
  // Only the Y plane's resource is asked whether it is an overlay candidate. HDR sources keep the
  // pass's colour space as their destination.
  if (output_surface_->capabilities().supports_dc_layers && !src_color_space.IsHDR() &&
      resource_provider_->IsOverlayCandidate(quad->y_plane_resource_id())) {
    dst_color_space = gfx::ColorSpace::CreateSRGB();
  }
  const LockedYUV locked = LockYUVImage(quad, ToSkColorSpace(dst_color_space));
  if (!locked.image) return;
  params->vis_tex_coords = VisibleTexCoords(quad->ya_tex_coord_rect, *quad, *params);
  sk_sp<SkColorFilter> filter = GetColorSpaceConversionFilter(
      src_color_space, dst_color_space, quad->resource_offset, quad->resource_multiplier,
      static_cast<int>(quad->bits_per_channel), quad->y_plane_resource_id());
  const SkImage* image = locked.image.get();
  // Taken texel for texel, the frame is converted once, when it is first drawn.
  if (filter && SamplesWholeTexels(*params)) {
    const SkiaOutputSurface::ConvertedImage converted =
        skia_output_surface_->MakeConvertedPromiseSkImageFromYUV(locked.contexts, locked.config,
                                                                 locked.subsampling, filter,
                                                                 ToSkColorSpace(dst_color_space));
    // When no converted image can be made, the plain image and its filter are both still in place
    // and the draw goes on with them.
    if (converted.image) {
      PriceConversion(*quad, /*each_draw=*/false, converted.converted_pixels);
      image = converted.image;
      filter.reset();
    }
  }
  if (sk_sp<SkColorFilter> content = GetContentColorFilter()) {
    filter = filter ? SkColorFilters::Compose(std::move(content), std::move(filter))
                    : std::move(content);
  }
  SkPaint paint = MakeSkiaQuadPaint(*params, std::move(filter));
  // The luma rect also serves as the valid texel bounds, so texels of the plane outside it do not
  // count as content.
  DrawSingleImage(image, quad->ya_tex_coord_rect, rpdq_params, &paint, params);
}

// Rasters the display list directly, so no resource is locked. The quad's shape becomes a clip,
// and opacity or an unusual blend mode needs a layer around the whole list.
void SkiaRenderer::DrawPictureQuad(const PictureDrawQuad* quad, DrawQuadParams* params) {
  TRACE_EVENT0("loom", "SkiaRenderer::DrawPictureQuad");
  if (!quad->display_item_list) return;
  const bool needs_transparency =
      params->opacity < 1.0f || params->blend_mode != SkBlendMode::kSrcOver;
  const bool disable_image_filtering = IsPlainNearest(params->sampling);
  const int save_count = current_canvas_->save();
  PrepareCanvas(params->scissor_rect, params->rounded_corner_bounds,
                &params->content_device_transform);
  const SkPaint paint = MakeSkiaQuadPaint(*params, GetContentColorFilter());
  if (params->draw_region) {
    current_canvas_->clipPath(RegionOrRectPath(*params), paint.isAntiAlias());
  } else {
    current_canvas_->clipRect(gfx::RectFToSkRect(params->visible_rect), paint.isAntiAlias());
  }
  if (needs_transparency) {
    current_canvas_->saveLayer(gfx::RectFToSkRect(params->visible_rect), &paint);
  }
  // Declared outside the block so that the wrapping canvas outlives the raster call that draws
  // through the `canvas` pointer.
  std::optional<skia::OpacityFilterCanvas> unfiltered;
  SkCanvas* canvas = current_canvas_;
  if (disable_image_filtering) {
    canvas = &unfiltered.emplace(current_canvas_, 1.0f, /*disable_image_filtering=*/true);
  }
  {
    cc::ScopedSubnormalFloatDisabler disabler;
    // These calls act on the list's coordinates in reverse order: scale to content space, clip to
    // the content rect, move its origin to zero, then map from texture coordinates to the quad.
    // The clip is therefore given in scaled content units.
    canvas->concat(SkMatrix::RectToRect(gfx::RectFToSkRect(quad->tex_coord_rect),
                                        gfx::RectToSkRect(quad->rect)));
    canvas->translate(-quad->content_rect.x(), -quad->content_rect.y());
    canvas->clipRect(gfx::RectToSkRect(quad->content_rect), /*anti_alias=*/false);
    canvas->scale(quad->contents_scale, quad->contents_scale);
    quad->display_item_list->Raster(canvas);
  }
  current_canvas_->restoreToCount(save_count);
}

void SkiaRenderer::DrawDebugBorderQuad(const DebugBorderDrawQuad* quad, DrawQuadParams* params) {
  TRACE_EVENT0("loom", "SkiaRenderer::DrawDebugBorderQuad");
  const int save_count = current_canvas_->save();
  PrepareCanvas(params->scissor_rect, params->rounded_corner_bounds, nullptr);
  // Mapped here rather than by the canvas, so that the stroke width is in device pixels.
  SkPath path = RegionOrRectPath(*params);
  path.transform(gfx::TransformToFlattenedSkMatrix(params->content_device_transform));
  SkPaint paint = MakeSkiaQuadPaint(*params, nullptr);
  paint.setColor(quad->color);
  // `setColor` also sets the alpha, so this must follow it. A colour alpha of 0x80 at opacity 0.5
  // gives about 0.25.
  paint.setAlphaf(params->opacity * SkColorGetA(quad->color) / 255.0f);
  paint.setStyle(SkPaint::kStroke_Style);
  paint.setStrokeJoin(SkPaint::kMiter_Join);
  paint.setStrokeWidth(static_cast<float>(quad->width));
  current_canvas_->drawPath(path, paint);
  current_canvas_->restoreToCount(save_count);
}

}  // namespace loom
