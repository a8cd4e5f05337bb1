// Render-pass quads: the result of another pass of the frame, sampled from its backing or from
// the one tile that stands for it, drawn with the quad's opacity, mask and blend mode.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/gl/gl_renderer_texture_quad_batch.h"
#include "loom/service/display/renderer/filtered_pass_cache.h"
#include "loom/service/display/renderer/skia_helper.h"
#include "platform/cc/base/math_util.h"
#include "platform/cc/paint/render_surface_filters.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_image_filter.h"

namespace loom {
namespace {

// A box no wider or taller than this covers no pixel.
constexpr float kVisibleExtent = 9.536743e-7f;

gfx::Size NonNegative(const gfx::Size& size) {
  return gfx::Size(std::max(size.width(), 0), std::max(size.height(), 0));
}

// `outer` applied after `inner`, both colour matrices of four rows of four factors and an
// offset: the one matrix that does both.
void ComposeColorMatrices(const float outer[20], const float inner[20], float result[20]) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 5; ++column) {
      float sum = column == 4 ? outer[row * 5 + 4] : 0.0f;
      for (int k = 0; k < 4; ++k) sum += outer[row * 5 + k] * inner[k * 5 + column];
      result[row * 5 + column] = sum;
    }
  }
}

}  // namespace

// static
BlendMode GLRenderer::ShaderBlendMode(SkBlendMode mode) {
  switch (mode) {
    case SkBlendMode::kSrcOver:
      return kBlendModeNormal;
    case SkBlendMode::kDstIn:
      return kBlendModeDestinationIn;
    case SkBlendMode::kScreen:
      return kBlendModeScreen;
    case SkBlendMode::kOverlay:
      return kBlendModeOverlay;
    case SkBlendMode::kDarken:
      return kBlendModeDarken;
    case SkBlendMode::kLighten:
      return kBlendModeLighten;
    case SkBlendMode::kColorDodge:
      return kBlendModeColorDodge;
    case SkBlendMode::kColorBurn:
      return kBlendModeColorBurn;
    case SkBlendMode::kHardLight:
      return kBlendModeHardLight;
    case SkBlendMode::kSoftLight:
      return kBlendModeSoftLight;
    case SkBlendMode::kDifference:
      return kBlendModeDifference;
    case SkBlendMode::kExclusion:
      return kBlendModeExclusion;
    case SkBlendMode::kMultiply:
      return kBlendModeMultiply;
    case SkBlendMode::kHue:
      return kBlendModeHue;
    case SkBlendMode::kSaturation:
      return kBlendModeSaturation;
    case SkBlendMode::kColor:
      return kBlendModeColor;
    case SkBlendMode::kLuminosity:
      return kBlendModeLuminosity;
    default:
      return kBlendModeNone;
  }
}

void GLRenderer::DrawRenderPassQuad(const AggregatedRenderPassDrawQuad* quad,
                                    const gfx::QuadF* clip_region) {
  const auto& bypass_quads = render_pass_bypass_quads();
  auto bypass = bypass_quads.find(quad->render_pass_id);
  DrawRenderPassDrawQuadParams params;
  params.quad = quad;
  params.clip_region = clip_region;
  params.tex_coord_rect = quad->tex_coord_rect;
  ScopedTimerQuery timer(CompositeTimeTracingEnabled(), gl_, &timer_queries_,
                         "kRenderPassDrawQuad");
  if (bypass != bypass_quads.end()) {
    const TileDrawQuad* tile = TileDrawQuad::MaterialCast(bypass->second);
    params.bypass_resource_id = tile->resource_id();
    params.bypass_texture_size = tile->texture_size;
    params.contents_flipped = false;
  } else {
    auto it = render_pass_textures_.find(quad->render_pass_id);
    // A pass the frame's budget had no room for, or too large for any texture, has no backing:
    // its quads draw nothing.
    if (it == render_pass_textures_.end()) return;
    params.pass_texture = &it->second;
    params.contents_flipped = true;
  }
  DrawRenderPassQuadInternal(&params);
  if (params.backdrop_texture) gl_->DeleteTextures(1, &params.backdrop_texture);
  params.filtered_backdrop = nullptr;
  params.mask_lock.reset();
  params.bypass_lock.reset();
  params.filtered_image = nullptr;
}

void GLRenderer::DrawRenderPassQuadInternal(DrawRenderPassDrawQuadParams* params) {
  const SharedQuadState* state = params->quad->shared_quad_state;
  params->quad_to_target_transform = state->quad_to_target_transform;
  if (!InitializeRPDQParameters(params)) return;
  UpdateRPDQShadersForBlending(params);
  ClearStaleMarginsBeforeSampling(*params);
  const bool filtered = UpdateRPDQWithSkiaFilters(params);
  // The backdrop copy, the margins' clear or the filters may have bound another framebuffer.
  UseRenderPass(current_frame().current_render_pass);
  SetViewport();
  if (!filtered) return;
  params->texel_aligned = IsRPDQTexelAligned(*params);
  UpdateRPDQTexturesForSampling(params);
  UpdateRPDQBlendMode(params);
  ChooseRPDQProgram(params, CurrentRenderPassColorSpace());
  UpdateRPDQUniforms(params);
  if (ReplacesEveryPixel(*params)) {
    clear_pending_ = false;
  } else {
    IssuePendingClear();
  }
  DrawQuadGeometry(current_frame().projection_matrix, params->quad_to_target_transform,
                   params->draw_rect);
  if (params->filtered_image) gl_->Flush();
  if (params->texel_aligned) {
    gl_->BindTexture(GL_TEXTURE_2D, params->pass_texture->id());
    SetBoundTextureFilter(GL_LINEAR);
  }
  if (!params->blend_with_shaders) RestoreBlendFuncToDefault(params->blend_mode);
  AddDrawnRect(params->quad->visible_rect, state->quad_to_target_transform, &drawn_rects_);
}

bool GLRenderer::InitializeRPDQParameters(DrawRenderPassDrawQuadParams* params) {
  const AggregatedRenderPassDrawQuad* quad = params->quad;
  params->filters = FiltersForPass(quad->render_pass_id);
  params->backdrop_filters = BackdropFiltersForPass(quad->render_pass_id);
  if (ShouldApplyBackdropFilters(params)) {
    params->backdrop_filter_bounds = BackdropFilterBoundsForPass(quad->render_pass_id);
    if (params->backdrop_filter_bounds) {
      params->backdrop_filter_bounds->Scale(quad->filters_scale.x(), quad->filters_scale.y());
    }
  }
  params->backdrop_filter_quality = quad->backdrop_filter_quality;
  // Only the linear part reaches the filters' reach: the scale.
  gfx::Transform filter_matrix;
  filter_matrix.Translate(quad->filters_origin.x(), quad->filters_origin.y());
  filter_matrix.PostScale(quad->filters_scale.x(), quad->filters_scale.y());
  params->draw_rect = gfx::RectF(params->filters ? params->filters->MapRect(quad->rect, filter_matrix)
                                                 : quad->rect);
  const gfx::Rect layer_rect =
      params->filters
          ? params->filters->MapRect(quad->shared_quad_state->quad_layer_rect, filter_matrix)
          : quad->shared_quad_state->quad_layer_rect;
  gfx::Transform layer_transform;
  QuadRectTransform(&layer_transform, params->quad_to_target_transform, gfx::RectF(layer_rect));
  params->device_transform = ScreenTransform() * layer_transform;
  params->device_transform.FlattenTo2d();
  if (!params->device_transform.IsInvertible()) return false;

  params->local_quad = shared_geometry_quad_;
  params->anti_aliased = false;
  gfx::QuadF device_quad;
  if (settings_->allow_antialiasing && !quad->force_anti_aliasing_off && IsEdge(quad)) {
    bool clipped = false;
    device_quad = cc::MathUtil::MapQuad(params->device_transform, params->local_quad, &clipped);
    params->anti_aliased =
        ShouldAntialiasQuad(device_quad, clipped, settings_->force_antialiasing);
  }
  SetupRenderPassQuadForClippingAndAntialiasing(
      params->device_transform, quad, params->anti_aliased ? &device_quad : nullptr,
      params->clip_region, &params->local_quad, params->edge);
  return true;
}

// Modes that blend functions cannot do are blended in the shader against a copy of the
// backdrop; so are, when the settings force it, those the shader can do, and every quad whose
// backdrop is filtered.
void GLRenderer::UpdateRPDQShadersForBlending(DrawRenderPassDrawQuadParams* params) {
  const bool apply_backdrop_filters = ShouldApplyBackdropFilters(params);
  params->blend_mode = params->quad->shared_quad_state->blend_mode;
  params->blend_with_shaders =
      !CanApplyBlendModeUsingBlendFunc(params->blend_mode) || apply_backdrop_filters ||
      (settings_->force_blending_with_shaders &&
       ShaderBlendMode(params->blend_mode) != kBlendModeNone);
  if (params->blend_with_shaders) {
    IssuePendingClear();
    gfx::Transform bounds_transform;
    std::optional<gfx::RRectF> bounds;
    gfx::Rect unclipped_rect;
    params->backdrop_rect =
        GetBackdropBoundingBoxForRenderPassQuad(params, &bounds_transform, &bounds, &unclipped_rect);
    // Each backdrop is a copy of what lies behind the quad: past the frame's filter budget, the
    // quad is blended without one.
    if (params->backdrop_rect.IsEmpty() ||
        !SpendFilterPixels(params->quad->render_pass_id,
                           params->backdrop_rect.size().GetArea())) {
      params->blend_with_shaders = false;
      params->blend_mode = SkBlendMode::kSrcOver;
    } else {
      SetBlendEnabled(false);
      params->backdrop_texture = GetBackdropTexture(
          params->backdrop_rect, params->backdrop_filter_quality, &params->backdrop_texture_format);
      if (apply_backdrop_filters) {
        params->filtered_backdrop =
            ApplyBackdropFilters(params, unclipped_rect, bounds, bounds_transform);
        params->filtered_backdrop_texture = TextureOfImage(params->filtered_backdrop.get());
      }
      if (params->filtered_backdrop_texture) {
        if (params->quad->mask_resource_id() == kInvalidResourceId) DeleteBackdropCopy(params);
      } else if (CanApplyBlendModeUsingBlendFunc(params->blend_mode) && apply_backdrop_filters) {
        params->blend_with_shaders = false;
        DeleteBackdropCopy(params);
      }
    }
  }
  params->mask_applies_to_backdrop =
      params->backdrop_texture && params->filtered_backdrop_texture;
}

void GLRenderer::DeleteBackdropCopy(DrawRenderPassDrawQuadParams* params) {
  gl_->DeleteTextures(1, &params->backdrop_texture);
  params->backdrop_texture = 0;
}

// Colour matrices last in the filter chain are applied in the shader, composed into one; what
// comes before them is drawn by Skia into an image the quad then samples.
bool GLRenderer::UpdateRPDQWithSkiaFilters(DrawRenderPassDrawQuadParams* params) {
  if (!params->filters) return true;
  const gfx::Size source_size = NonNegative(params->pass_texture ? params->pass_texture->size()
                                                                 : params->bypass_texture_size);
  sk_sp<cc::PaintFilter> paint_filter =
      cc::RenderSurfaceFilters::BuildImageFilter(*params->filters, gfx::SizeF(source_size));
  if (!paint_filter || !paint_filter->cached_sk_filter()) return true;
  // The chain is no longer than the operations it was built from.
  sk_sp<SkImageFilter> filter = paint_filter->cached_sk_filter();
  while (filter) {
    sk_sp<SkColorFilter> color_filter;
    float matrix[20];
    if (!filter->isColorFilterNode(&color_filter) || !color_filter->asAColorMatrix(matrix)) break;
    if (params->color_matrix_in_shader) {
      const std::array<float, 20> outer = std::to_array(params->color_matrix);
      ComposeColorMatrices(outer.data(), matrix, params->color_matrix);
    } else {
      std::copy(std::begin(matrix), std::end(matrix), params->color_matrix);
      params->color_matrix_in_shader = true;
    }
    filter = filter->countInputs() == 0 ? nullptr : sk_ref_sp(filter->getInput(0));
  }
  if (!filter) return true;

  const SharedQuadState* state = params->quad->shared_quad_state;
  const gfx::Rect clip = state->clip_rect ? *state->clip_rect : current_draw_rect();
  gfx::Transform transform = params->quad_to_target_transform;
  transform.FlattenTo2d();
  if (!transform.IsInvertible()) return false;
  if (!transform.HasPerspective()) {
    const gfx::RectF visible =
        cc::MathUtil::InverseMapQuadToLocalSpace(transform, gfx::QuadF(gfx::RectF(clip)))
            .BoundingBox();
    if (visible.width() <= kVisibleExtent || visible.height() <= kVisibleExtent) return false;
    params->draw_rect.Intersect(visible);
  }
  GrDirectContext* context = SkiaContext();
  if (params->draw_rect.IsEmpty() || !context) return false;
  const FilteredPass* filtered = FilteredPassFor(params, context, std::move(filter));
  if (!filtered) return false;
  // A result made for quads placed alike may reach past what this one shows: only that is drawn.
  const gfx::PointF origin = gfx::RectF(params->quad->rect).origin();
  const SkIRect& subset = filtered->subset;
  const gfx::RectF result(static_cast<float>(filtered->offset.x()) + origin.x(),
                          static_cast<float>(filtered->offset.y()) + origin.y(),
                          static_cast<float>(subset.width()), static_cast<float>(subset.height()));
  const gfx::RectF shown =
      gfx::IntersectRects(result, gfx::RectF(gfx::ToEnclosingRect(params->draw_rect)));
  if (shown.IsEmpty()) return false;
  params->filtered_image = filtered->image;
  params->contents_color_space = filtered->contents_color_space;
  params->draw_rect = shown;
  params->tex_coord_rect = gfx::RectF(static_cast<float>(subset.x()) + shown.x() - result.x(),
                                      static_cast<float>(subset.y()) + shown.y() - result.y(),
                                      shown.width(), shown.height());
  return true;
}

const GLRenderer::FilteredPass* GLRenderer::FilteredPassFor(DrawRenderPassDrawQuadParams* params,
                                                            GrDirectContext* context,
                                                            sk_sp<SkImageFilter> filter) {
  const AggregatedRenderPassDrawQuad& quad = *params->quad;
  auto kept = filtered_passes_.find(quad.render_pass_id);
  const bool alike = kept != filtered_passes_.end() && kept->second.quad_rect == quad.rect &&
                     kept->second.filters_scale == quad.filters_scale &&
                     kept->second.filters_origin == quad.filters_origin;
  if (alike && kept->second.draw_rect.Contains(params->draw_rect)) return &kept->second;
  // What the quads before showed is made again with what this one shows: however each is
  // clipped, a few results serve them all.
  gfx::RectF wanted = params->draw_rect;
  if (alike) wanted.Union(kept->second.draw_rect);
  // The filter draws the content onto a surface holding what is shown and what that reads (a
  // shadow far from its content spans all between), then filters all of it: past the frame's
  // filter budget, the quad draws nothing.
  const gfx::Rect surface = SkiaHelper::FilterSurfaceRect(quad.rect, gfx::ToEnclosingRect(wanted),
                                                          *filter, FilterLocalMatrix(quad));
  if (!SpendFilterPixels(quad.render_pass_id, 2 * surface.size().GetArea())) return nullptr;
  FilteredPass made{quad.rect, quad.filters_scale, quad.filters_origin, wanted};
  {
    ScopedSkiaDrawing skia(this);
    sk_sp<SkImage> source = WrapSourceForSkia(context, params);
    made.image = SkiaHelper::ApplyImageFilter(
        context, std::move(source), gfx::RectF(quad.rect), wanted, quad.filters_scale,
        std::move(filter), &made.offset, &made.subset, quad.filters_origin, true);
    params->bypass_lock.reset();
  }
  if (!made.image) return nullptr;
  made.contents_color_space = params->contents_color_space;
  return &filtered_passes_.insert_or_assign(quad.render_pass_id, std::move(made)).first->second;
}

// A half-float texture is wrapped as one, for Skia to read it as floats; 8-bit colour is read
// as BGRA whatever its order, which GL swaps.
sk_sp<SkImage> GLRenderer::WrapSourceForSkia(GrDirectContext* context,
                                             DrawRenderPassDrawQuadParams* params) {
  GrGLTextureInfo info;
  gfx::Size size;
  ResourceFormat format = BGRA_8888;
  if (params->pass_texture) {
    info.fTarget = GL_TEXTURE_2D;
    info.fID = params->pass_texture->id();
    size = params->pass_texture->size();
    format = params->pass_texture->format();
    params->contents_color_space = params->pass_texture->color_space();
  } else {
    params->bypass_lock.emplace(resource_provider_gl(), params->bypass_resource_id, GL_LINEAR);
    info.fTarget = params->bypass_lock->target();
    info.fID = params->bypass_lock->texture_id();
    size = params->bypass_texture_size;
    format = resource_provider_gl()->GetResourceFormat(params->bypass_resource_id);
    params->contents_color_space = params->bypass_lock->color_space();
  }
  const bool half_float = format == RGBA_F16;
  info.fFormat = half_float ? GL_RGBA16F_EXT : GL_BGRA8_EXT;
  return SkImage::MakeFromTexture(
      context, GrBackendTexture(size.width(), size.height(), GrMipmapped::kNo, info),
      params->contents_flipped ? kBottomLeft_GrSurfaceOrigin : kTopLeft_GrSurfaceOrigin,
      half_float ? kRGBA_F16_SkColorType : kBGRA_8888_SkColorType, kPremul_SkAlphaType, nullptr);
}

// The GL texture holding the image's pixels; 0 for none.
uint32_t GLRenderer::TextureOfImage(const SkImage* image) {
  if (!image) return 0;
  GrGLTextureInfo info;
  return image->getBackendTexture(true).getGLTextureInfo(&info) ? info.fID : 0;
}

// Texels that land one to one on whole pixels are read as they are, without filtering or a
// clamp: every pixel centre the quad covers falls on a texel centre inside the sampled rect.
bool GLRenderer::IsRPDQTexelAligned(const DrawRenderPassDrawQuadParams& params) {
  if (!params.pass_texture || params.filtered_image || params.anti_aliased) return false;
  if (params.pass_texture->mipmap_state() != ScopedRenderPassTexture::kNoMipmaps) return false;
  if (!params.quad_to_target_transform.IsIdentityOrIntegerTranslation()) return false;
  const gfx::RectF& tex = params.tex_coord_rect;
  return params.draw_rect == gfx::RectF(params.quad->rect) &&
         tex.size() == params.draw_rect.size() && tex.x() == std::floor(tex.x()) &&
         tex.y() == std::floor(tex.y());
}

// Pass backings are sampled linearly unless a draw says otherwise for itself.
void GLRenderer::SetBoundTextureFilter(uint32_t filter) {
  const GLint value = static_cast<GLint>(filter);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, value);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, value);
}

void GLRenderer::UpdateRPDQTexturesForSampling(DrawRenderPassDrawQuadParams* params) {
  const ResourceId mask = params->quad->mask_resource_id();
  if (mask != kInvalidResourceId) {
    params->mask_lock.emplace(resource_provider_gl(), mask, GL_TEXTURE1, GL_LINEAR);
  }
  if (params->filtered_image) {
    GrSurfaceOrigin origin = kTopLeft_GrSurfaceOrigin;
    GrGLTextureInfo info;
    const bool textured = params->filtered_image->getBackendTexture(true, &origin)
                              .getGLTextureInfo(&info);
    gl_->BindTexture(GL_TEXTURE_2D, textured ? info.fID : 0);
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    params->sample_flipped = origin == kBottomLeft_GrSurfaceOrigin;
    return;
  }
  if (params->pass_texture) {
    params->pass_texture->BindForSampling();
    if (params->texel_aligned) SetBoundTextureFilter(GL_NEAREST);
    params->contents_color_space = params->pass_texture->color_space();
  } else {
    params->bypass_lock.emplace(resource_provider_gl(), params->bypass_resource_id, GL_LINEAR);
    params->contents_color_space = params->bypass_lock->color_space();
  }
  params->sample_flipped = params->contents_flipped;
}

// A shader that blends writes the final colour, unless rounded corners cut it.
void GLRenderer::UpdateRPDQBlendMode(DrawRenderPassDrawQuadParams* params) {
  if (params->blend_with_shaders) {
    SetBlendEnabled(ShouldApplyRoundedCorner(params->quad));
    return;
  }
  // A filtered pass draws beyond its quad, over pixels that may not be clear.
  const bool onto_clear_pixels =
      !params->filters && !params->backdrop_filters && DrawsOntoClearPixels(params->quad);
  SetBlendEnabled((ShouldDrawWithBlending(params->quad) && !onto_clear_pixels) ||
                  params->blend_mode != SkBlendMode::kSrcOver);
  ApplyBlendModeUsingBlendFunc(params->blend_mode);
}

void GLRenderer::ChooseRPDQProgram(DrawRenderPassDrawQuadParams* params,
                                   const gfx::ColorSpace& target_color_space) {
  const TexCoordPrecision precision =
      TexCoordPrecisionRequired(gl_, &highp_threshold_cache_, settings_->highp_threshold_min,
                                params->quad->shared_quad_state->visible_quad_layer_rect.size());
  const SamplerType sampler = params->mask_lock
                                  ? SamplerTypeFromTextureTarget(params->mask_lock->target())
                                  : kSamplerType2D;
  ProgramKey key = ProgramKey::RenderPass(
      precision, sampler,
      params->blend_with_shaders ? ShaderBlendMode(params->blend_mode) : kBlendModeNone,
      params->anti_aliased ? kUseAA : kNoAA, params->mask_lock ? kHasMask : kNoMask,
      params->mask_applies_to_backdrop, params->color_matrix_in_shader, tint_gl_composited_content_,
      ShouldApplyRoundedCorner(params->quad));
  key.set_has_tex_clamp_rect(!params->texel_aligned);
  // A multiply by one changes no pixel, but costs a software rasteriser one a fragment.
  key.set_at_full_opacity(params->texel_aligned &&
                          params->quad->shared_quad_state->opacity == 1.0f);
  SetUseProgram(key, params->contents_color_space, target_color_space);
}

void GLRenderer::UpdateRPDQUniforms(DrawRenderPassDrawQuadParams* params) {
  const Program* program = current_program();
  const VertexShader& vertex = program->vertex_shader();
  const FragmentShader& fragment = program->fragment_shader();
  const SharedQuadState* state = params->quad->shared_quad_state;

  const gfx::Size source_size =
      params->filtered_image
          ? gfx::Size(params->filtered_image->width(), params->filtered_image->height())
          : NonNegative(params->pass_texture ? params->pass_texture->size()
                                             : params->bypass_texture_size);
  gfx::RectF tex = params->tex_coord_rect;
  tex.Scale(1.0f / static_cast<float>(source_size.width()),
            1.0f / static_cast<float>(source_size.height()));
  if (params->sample_flipped) {
    gl_->Uniform4f(vertex.vertex_tex_transform_location(), tex.x(), 1.0f - tex.y(), tex.width(),
                   -tex.height());
  } else {
    gl_->Uniform4f(vertex.vertex_tex_transform_location(), tex.x(), tex.y(), tex.width(),
                   tex.height());
  }

  if (fragment.tex_clamp_rect_location() != -1) {
    // The sampled rectangle, turned upside down with the coordinates when the source is.
    const gfx::RectF sampled(tex.x(), params->sample_flipped ? 1.0f - tex.bottom() : tex.y(),
                             tex.width(), tex.height());
    const std::array<float, 4> clamp = UVClampRect(sampled, source_size, kSamplerType2D);
    gl_->Uniform4f(fragment.tex_clamp_rect_location(), clamp[0], clamp[1], clamp[2], clamp[3]);
  }

  int next_texture_unit = 1;
  if (fragment.mask_sampler_location() != -1) {
    next_texture_unit = 2;
    gl_->Uniform1i(fragment.mask_sampler_location(), 1);
    gfx::RectF mask_rect = params->quad->mask_uv_rect;
    // External and rectangle textures are sampled in texels.
    if (SamplerTypeFromTextureTarget(params->mask_lock->target()) != kSamplerType2D) {
      mask_rect.Scale(static_cast<float>(params->quad->mask_texture_size.width()),
                      static_cast<float>(params->quad->mask_texture_size.height()));
    }
    // Maps the source's texture coordinates onto the mask's, through the flip if any.
    float scale_x = mask_rect.width() / tex.width();
    float scale_y = mask_rect.height() / tex.height();
    const float offset_x = mask_rect.x() - tex.x() * scale_x;
    float offset_y = mask_rect.y() - tex.y() * scale_y;
    if (params->sample_flipped) {
      offset_y += scale_y;
      scale_y = -scale_y;
    }
    gl_->Uniform2f(fragment.mask_tex_coord_offset_location(), offset_x, offset_y);
    gl_->Uniform2f(fragment.mask_tex_coord_scale_location(), scale_x, scale_y);
  }

  if (vertex.edge_location() != -1) gl_->Uniform3fv(vertex.edge_location(), 8, params->edge);
  if (fragment.color_matrix_location() != -1) {
    // Row i of the GL matrix is row i of the 4 x 5 matrix without its offset.
    float matrix[16];
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) matrix[j * 4 + i] = params->color_matrix[i * 5 + j];
    }
    gl_->UniformMatrix4fv(fragment.color_matrix_location(), 1, GL_FALSE, matrix);
  }
  if (fragment.color_offset_location() != -1) {
    const float offset[4] = {params->color_matrix[4], params->color_matrix[9],
                             params->color_matrix[14], params->color_matrix[19]};
    gl_->Uniform4fv(fragment.color_offset_location(), 1, offset);
  }
  SetShaderTintColorMatrix();
  if (fragment.backdrop_location() != -1) {
    const int unit = next_texture_unit;
    gl_->Uniform1i(fragment.backdrop_location(), unit);
    const gfx::Rect& rect = params->backdrop_rect;
    gl_->Uniform4f(fragment.backdrop_rect_location(), static_cast<float>(rect.x()),
                   static_cast<float>(rect.y()), 1.0f / static_cast<float>(rect.width()),
                   1.0f / static_cast<float>(rect.height()));
    int copy_unit = unit;
    if (params->filtered_backdrop_texture) {
      gl_->ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      gl_->BindTexture(GL_TEXTURE_2D, params->filtered_backdrop_texture);
      if (params->backdrop_filter_quality != 1.0f) {
        gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      }
      gl_->ActiveTexture(GL_TEXTURE0);
    }
    if (params->mask_applies_to_backdrop) {
      copy_unit = unit + 1;
      gl_->Uniform1i(fragment.original_backdrop_location(), copy_unit);
    }
    if (params->backdrop_texture) {
      gl_->ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(copy_unit));
      gl_->BindTexture(GL_TEXTURE_2D, params->backdrop_texture);
      gl_->ActiveTexture(GL_TEXTURE0);
    }
  }
  SetShaderOpacity(state->opacity);
  if (fragment.rounded_corner_rect_location() != -1) {
    SetShaderRoundedCorner(state->mask_filter_info.rounded_corner_bounds(), ScreenTransform());
  }
  SetShaderQuadF(params->local_quad);
}

// A pass made of one whole, untransformed, opaque tile is sampled straight from the tile.
const DrawQuad* GLRenderer::CanPassBeDrawnDirectly(const AggregatedRenderPass* pass) {
  if (pass->quad_list.size() != 1) return nullptr;
  const DrawQuad* quad = pass->quad_list.front();
  const SharedQuadState* state = quad->shared_quad_state;
  if (!state->quad_to_target_transform.IsIdentity()) return nullptr;
  if (quad->rect != pass->output_rect || quad->rect != state->quad_layer_rect) return nullptr;
  if (quad->material != DrawQuad::Material::kTiledContent) return nullptr;
  if (state->opacity != 1.0f || state->blend_mode != SkBlendMode::kSrcOver) return nullptr;
  // Sampled in the pass's place, the tile would lose the clip it has inside the pass.
  if (state->clip_rect && !state->clip_rect->Contains(quad->visible_rect)) return nullptr;
  const TileDrawQuad* tile = TileDrawQuad::MaterialCast(quad);
  if (tile->tex_coord_rect != gfx::RectF(quad->rect)) return nullptr;
  if (tile->nearest_neighbor) return nullptr;
  if (resource_provider_gl()->GetResourceTextureTarget(tile->resource_id()) != GL_TEXTURE_2D) {
    return nullptr;
  }
  return quad;
}

}  // namespace loom
