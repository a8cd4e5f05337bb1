// Backdrop reading: what lies under a quad that blends in its shader, copied out of the bound
// framebuffer into a texture of its own before the quad is drawn. Render passes blend so in the
// modes blend functions cannot do; solid-colour, tile and texture quads in the modes the context
// has no advanced blend equation for, side-by-side quads of one layer from one copy.

#include <optional>

#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/output/output_surface.h"
#include "loom/service/display/renderer/backdrop_clipping_offset.h"
#include "loom/service/display/renderer/skia_helper.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/cc/base/math_util.h"
#include "platform/cc/base/scoped_subnormal_float_disabler.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/cc/paint/render_surface_filters.h"
#include "platform/frame/context/context_provider.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/scaled_geometry.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/resources/resource_format_utils.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gfx/geometry/size_conversions.h"
#include "platform/gfx/skia_conversions.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image_filter.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_surface.h"

namespace loom {
namespace {

// A mapped box no wider or taller than this covers no pixel.
constexpr float kEmptyExtent = 9.536743e-7f;
// The unit of a quad's backdrop copy: the quads' own textures sit on unit 0.
constexpr int kQuadBackdropTextureUnit = 1;

// How a backdrop copy of an internal format is described to Skia.
struct BackdropWrap {
  GrGLenum sized_format;
  SkColorType color_type;
};

BackdropWrap BackdropWrapFor(uint32_t internal_format) {
  switch (internal_format) {
    case GL_RGB10_A2:
      return {GL_RGB10_A2, kRGBA_1010102_SkColorType};
    case GL_RGBA:
      return {GL_RGBA8_OES, kRGBA_8888_SkColorType};
    case GL_RGB:
      return {GL_RGB8_OES, kRGB_888x_SkColorType};
    default:
      return {GL_BGRA8_EXT, kBGRA_8888_SkColorType};
  }
}

// Whether quads of the material blend in their shaders against a copy of their backdrop.
bool ReadsQuadBackdrop(const DrawQuad& quad) {
  return quad.material == DrawQuad::Material::kSolidColor ||
         quad.material == DrawQuad::Material::kTiledContent ||
         quad.material == DrawQuad::Material::kTextureContent;
}

// Where `quad` lies among the quads of its layer: its rect in the layer, or nothing when it
// reaches past the layer. Side-by-side quads of a layer meet on shared edges, which GL rasterises
// once whatever the transform, and only the layer's outer edges are anti-aliased, outwards: quads
// of one layer whose rects do not overlap change no pixel twice, at whole or fractional offsets.
std::optional<gfx::Rect> RectInLayer(const DrawQuad& quad) {
  const SharedQuadState& state = *quad.shared_quad_state;
  if (!state.quad_layer_rect.Contains(quad.visible_rect) ||
      !state.visible_quad_layer_rect.Contains(quad.visible_rect)) {
    return std::nullopt;
  }
  return quad.visible_rect;
}

// What the surface holds, as a texture-backed image; null when it is not one.
sk_sp<SkImage> WithoutFilter(SkSurface* surface) {
  sk_sp<SkImage> snapshot = surface->makeImageSnapshot();
  return snapshot && snapshot->isTextureBacked() ? snapshot : nullptr;
}

}  // namespace

// A NaN opacity is not 0.
bool GLRenderer::ShouldApplyBackdropFilters(const DrawRenderPassDrawQuadParams* params) {
  return params->backdrop_filters && !(params->quad->shared_quad_state->opacity == 0.0f);
}

gfx::Rect GLRenderer::GetBackdropBoundingBoxForRenderPassQuad(
    const DrawRenderPassDrawQuadParams* params, gfx::Transform* backdrop_filter_bounds_transform,
    std::optional<gfx::RRectF>* backdrop_filter_bounds, gfx::Rect* unclipped_rect) const {
  gfx::QuadF region;
  if (!GetScaledRegion(params->quad->rect, params->clip_region, &region)) {
    region = gfx::QuadF(shared_geometry_quad_.BoundingBox());
  }
  backdrop_filter_bounds->reset();
  gfx::RRectF scaled_bounds;
  if (params->backdrop_filter_bounds &&
      GetScaledRRectF(params->quad->rect, *params->backdrop_filter_bounds, &scaled_bounds)) {
    *backdrop_filter_bounds = scaled_bounds;
  }
  const gfx::RectF box =
      cc::MathUtil::MapClippedRect(params->device_transform, region.BoundingBox());
  gfx::Rect rect;
  if (box.width() > kEmptyExtent && box.height() > kEmptyExtent) rect = gfx::ToEnclosingRect(box);
  // Filtered and anti-aliased edges reach a pixel beyond the quad.
  if (!rect.IsEmpty() && (params->filters || params->anti_aliased)) rect.Outset(1);
  *unclipped_rect = rect;
  rect.Intersect(MoveFromDrawToWindowSpace(current_frame().current_render_pass->output_rect));
  if (ShouldApplyBackdropFilters(params)) {
    gfx::Rect viewport = current_window_space_viewport();
    viewport.Outset(static_cast<int>(params->backdrop_filters->MaximumPixelMovement()));
    rect.Intersect(viewport);
  }
  // Maps the unit quad into the copy seen upright: a flipped framebuffer holds its rows
  // bottom-up, the others as the window shows them.
  *backdrop_filter_bounds_transform = params->device_transform;
  if (FlippedFramebuffer()) {
    const float ty = backdrop_filter_bounds_transform->To2dTranslation().y();
    backdrop_filter_bounds_transform->PostScale(1.0f, -1.0f);
    backdrop_filter_bounds_transform->PostTranslate(
        0.0f, static_cast<float>(rect.y()) +
                  ((static_cast<float>(rect.bottom()) + 2.0f * ty) -
                   static_cast<float>(unclipped_rect->bottom())) -
                  static_cast<float>(unclipped_rect->y()));
  }
  backdrop_filter_bounds_transform->PostTranslate(static_cast<float>(-rect.x()),
                                                  static_cast<float>(-rect.y()));
  return rect;
}

uint32_t GLRenderer::GetBackdropTexture(const gfx::Rect& window_rect, float scale,
                                        uint32_t* internal_format) {
  GLuint texture = 0;
  gl_->GenTextures(1, &texture);
  gl_->BindTexture(GL_TEXTURE_2D, texture);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const RenderPassUnsizedFormat format =
      GetRenderPassUnsizedFormat(CurrentRenderPassResourceFormat());
  *internal_format = format.internal_format;

  if (ScalesBackdrop(window_rect, scale)) {
    const gfx::Size size = gfx::ScaleToCeiledSize(window_rect.size(), scale);
    gl_->TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internal_format), size.width(),
                    size.height(), 0, format.data_format, format.data_type, nullptr);
    GLuint framebuffer = 0;
    gl_->GenFramebuffers(1, &framebuffer);
    gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    gl_->FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gl_->Scissor(0, 0, size.width(), size.height());
    gl_->BlitFramebufferTALVENOR(window_rect.x(), window_rect.y(), window_rect.right(),
                                 window_rect.bottom(), 0, 0, size.width(), size.height(),
                                 GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // The quads that follow are clipped by the shadowed scissor, not the blit's.
    gl_->Scissor(scissor_rect_.x(), scissor_rect_.y(), scissor_rect_.width(),
                 scissor_rect_.height());
    gl_->DeleteFramebuffers(1, &framebuffer);
  } else if (current_framebuffer_texture_ && backdrop_copy_sub_texture_workaround_) {
    gl_->TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internal_format),
                    window_rect.width(), window_rect.height(), 0, format.data_format,
                    format.data_type, nullptr);
    gl_->CopySubTextureTALVENOR(current_framebuffer_texture_->id(), 0, GL_TEXTURE_2D, texture, 0, 0,
                                0, window_rect.x(), window_rect.y(), window_rect.width(),
                                window_rect.height(), GL_FALSE, GL_FALSE, GL_FALSE);
  } else {
    GLenum copy_format = GetFramebufferCopyTextureFormat();
    // A copy cannot take a BGRA internal format.
    if (copy_format == GL_BGRA_EXT) copy_format = GL_RGBA;
    *internal_format = copy_format;
    gl_->CopyTexImage2D(GL_TEXTURE_2D, 0, copy_format, window_rect.x(), window_rect.y(),
                        window_rect.width(), window_rect.height(), 0);
  }
  gl_->BindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// The quality comes from the client: only a shrink that leaves pixels to blit into is taken,
// anything else (none, a growth past the texture limits, NaN) copies at full size.
bool GLRenderer::ScalesBackdrop(const gfx::Rect& window_rect, float scale) const {
  return scale > 0.0f && scale < 1.0f && can_blit_scaled_backdrop_ &&
         !gfx::ScaleToCeiledSize(window_rect.size(), scale).IsEmpty();
}

// The copy holds the framebuffer's rows as they are stored; seen through this origin it stands
// upright, and the filtered image's texture keeps the copy's rows.
GrSurfaceOrigin GLRenderer::BackdropOrigin() const {
  return FlippedFramebuffer() ? kBottomLeft_GrSurfaceOrigin : kTopLeft_GrSurfaceOrigin;
}

GrDirectContext* GLRenderer::SkiaContext() const {
  GrDirectContext* context = output_surface_->context_provider()->GrContext();
  return context && context->asDirectContext() ? context : nullptr;
}

sk_sp<SkImage> GLRenderer::ApplyBackdropFilters(
    DrawRenderPassDrawQuadParams* params, const gfx::Rect& unclipped_rect,
    const std::optional<gfx::RRectF>& backdrop_filter_bounds,
    const gfx::Transform& backdrop_filter_bounds_transform) {
  const AggregatedRenderPassDrawQuad* quad = params->quad;
  GrDirectContext* context = SkiaContext();
  std::optional<ScopedSkiaDrawing> skia;
  if (context) skia.emplace(this);

  auto cached = cached_backdrop_images_.find(quad->render_pass_id);
  if (cached != cached_backdrop_images_.end()) {
    if (!quad->intersects_damage_under) return cached->second;
    cached_backdrop_images_.erase(cached);
  }

  const gfx::Rect& backdrop = params->backdrop_rect;
  const gfx::Vector2dF clipping_offset = BackdropClippingOffset(unclipped_rect, backdrop);
  // A copy that was not scaled keeps its size, and the filters theirs.
  const float quality = ScalesBackdrop(backdrop, params->backdrop_filter_quality)
                            ? params->backdrop_filter_quality
                            : 1.0f;
  const gfx::Rect scaled_rect =
      quality == 1.0f ? backdrop : gfx::ScaleToEnclosingRect(backdrop, quality);
  cc::FilterOperations filters;
  for (size_t i = 0; i < params->backdrop_filters->size(); ++i) {
    cc::FilterOperation op = params->backdrop_filters->at(i);
    // A smaller copy is blurred by as much less.
    if (quality < 1.0f && op.type() == cc::FilterOperation::BLUR) {
      op.set_amount(op.amount() * quality);
    }
    filters.Append(op);
  }
  const sk_sp<cc::PaintFilter> paint_filter = cc::RenderSurfaceFilters::BuildImageFilter(
      filters, gfx::SizeF(scaled_rect.size()), clipping_offset);
  if (!context || !paint_filter) return nullptr;
  const sk_sp<SkImageFilter> filter = paint_filter->cached_sk_filter();

  const BackdropWrap wrap = BackdropWrapFor(params->backdrop_texture_format);
  GrGLTextureInfo info;
  info.fTarget = GL_TEXTURE_2D;
  info.fID = params->backdrop_texture;
  info.fFormat = wrap.sized_format;
  sk_sp<SkImage> image = SkImage::MakeFromTexture(
      context, GrBackendTexture(scaled_rect.width(), scaled_rect.height(), GrMipmapped::kNo, info),
      BackdropOrigin(), wrap.color_type, kPremul_SkAlphaType, nullptr);
  if (!image) {
    TRACE_EVENT_INSTANT0("cc", "ApplyBackdropFilters wrap background texture failed",
                         TRACE_EVENT_SCOPE_THREAD);
    return nullptr;
  }
  sk_sp<SkSurface> surface =
      scaled_rect.IsEmpty()
          ? nullptr
          : SkSurface::MakeRenderTarget(
                context, SkBudgeted::kYes,
                SkImageInfo::MakeN32Premul(scaled_rect.width(), scaled_rect.height()), 0,
                BackdropOrigin(), nullptr);
  if (!surface) {
    TRACE_EVENT_INSTANT0("loom", "ApplyBackdropFilters surface allocation failed",
                         TRACE_EVENT_SCOPE_THREAD);
    return nullptr;
  }

  cc::ScopedSubnormalFloatDisabler disabler;
  SkCanvas* canvas = surface->getCanvas();
  SkRect src = SkRect::MakeWH(static_cast<float>(image->width()),
                              static_cast<float>(image->height()));
  SkRect dst = SkRect::MakeWH(static_cast<float>(scaled_rect.width()),
                              static_cast<float>(scaled_rect.height()));
  // Outside the bounds, and where the quad lets it through, the backdrop shows unfiltered.
  if (backdrop_filter_bounds || ShouldDrawWithBlending(quad)) {
    canvas->drawImageRect(image, src, dst, SkSamplingOptions(), nullptr,
                          SkCanvas::kStrict_SrcRectConstraint);
  }
  if (backdrop_filter_bounds) {
    gfx::Rect clip = gfx::ToEnclosingRect(
        cc::MathUtil::MapClippedRect(backdrop_filter_bounds_transform,
                                     backdrop_filter_bounds->rect()));
    clip.Intersect(gfx::Rect(backdrop.size()));
    if (clip.IsEmpty()) return WithoutFilter(surface.get());
    if (clip != gfx::Rect(backdrop.size())) {
      if (quality != 1.0f) clip = gfx::ScaleToEnclosingRect(clip, quality);
      image = image->makeSubset(SkIRect::MakeXYWH(clip.x(), clip.y(), clip.width(), clip.height()));
      if (!image) return WithoutFilter(surface.get());
      src = SkRect::MakeWH(static_cast<float>(clip.width()), static_cast<float>(clip.height()));
      dst = SkRect::MakeXYWH(static_cast<float>(clip.x()), static_cast<float>(clip.y()),
                             static_cast<float>(clip.width()), static_cast<float>(clip.height()));
    }
  }
  SkIPoint offset;
  SkIRect subset;
  const gfx::RectF src_rect(src.x(), src.y(), src.width(), src.height());
  sk_sp<SkImage> filtered =
      SkiaHelper::ApplyImageFilter(context, image, src_rect, src_rect, quad->filters_scale,
                                   filter, &offset, &subset, quad->filters_origin, true);
  if (backdrop_filter_bounds) {
    canvas->save();
    canvas->setMatrix(gfx::TransformToFlattenedSkMatrix(backdrop_filter_bounds_transform));
    canvas->clipRRect(gfx::RRectFToSkRRect(*backdrop_filter_bounds), SkClipOp::kIntersect, true);
    canvas->resetMatrix();
  }
  SkPaint paint;
  const float opacity = quad->shared_quad_state->opacity;
  if (opacity < 1.0f) paint.setImageFilter(SkiaHelper::BuildOpacityFilter(opacity));
  if (filtered) {
    // The filter's output lies at its offset from the image.
    const SkRect placed = SkRect::MakeXYWH(
        dst.x() + static_cast<float>(offset.x()), dst.y() + static_cast<float>(offset.y()),
        static_cast<float>(subset.width()), static_cast<float>(subset.height()));
    canvas->drawImageRect(filtered, SkRect::Make(subset), placed, SkSamplingOptions(), &paint,
                          SkCanvas::kStrict_SrcRectConstraint);
  }
  if (backdrop_filter_bounds) canvas->restore();
  sk_sp<SkImage> result = WithoutFilter(surface.get());
  if (!quad->intersects_damage_under) cached_backdrop_images_[quad->render_pass_id] = result;
  return result;
}

uint32_t GLRenderer::GetFramebufferCopyTextureFormat() {
  if (current_framebuffer_texture_) {
    return GLCopyTextureInternalFormat(CurrentRenderPassResourceFormat());
  }
  return output_surface_->GetFramebufferCopyTextureFormat();
}

GLRenderer::QuadBackdrop GLRenderer::PlanQuadBackdrop(const DrawQuad* quad, bool anti_aliased) {
  const SkBlendMode mode = quad->shared_quad_state->blend_mode;
  const BlendMode shader_mode = ShaderBlendMode(mode);
  if (shader_mode == kBlendModeNone || UsesAdvancedBlendEquation(mode) ||
      CanApplyBlendModeUsingBlendFunc(mode)) {
    return {};
  }
  QuadBackdropRun& run = quad_backdrop_run_;
  const bool in_run = quad == run.next;
  if (in_run) {
    run.next = run.next_index > run.last_index
                   ? current_frame().current_render_pass->quad_list.ElementAt(--run.next_index)
                   : nullptr;
  }
  const gfx::RectF box =
      cc::MathUtil::MapClippedRect(DeviceTransform(quad), gfx::RectF(quad->visible_rect));
  if (box.width() <= kEmptyExtent || box.height() <= kEmptyExtent) return {};
  gfx::Rect rect = gfx::ToEnclosingRect(box);
  // Anti-aliased edges reach a pixel beyond the quad.
  if (anti_aliased) rect.Outset(1);
  rect.Intersect(MoveFromDrawToWindowSpace(current_frame().current_render_pass->output_rect));
  if (rect.IsEmpty()) return {};
  // A quad of the run lies in its layer (the run was planned so).
  if (in_run && run.rect.Contains(rect) && !run.drawn.Touches(quad->visible_rect)) {
    run.drawn.Add(quad->visible_rect);
    return {shader_mode, run.rect};
  }
  return StartQuadBackdropRun(quad, shader_mode, rect);
}

GLRenderer::QuadBackdrop GLRenderer::StartQuadBackdropRun(const DrawQuad* quad, BlendMode mode,
                                                          const gfx::Rect& rect) {
  EndQuadBackdropRun();
  const AggregatedRenderPass* pass = current_frame().current_render_pass;
  // Looked past only once the budget has taken the quad's own copy: a frame makes few copies.
  if (!SpendFilterPixels(pass->id, rect.size().GetArea())) return {};
  QuadBackdropRun& run = quad_backdrop_run_;
  run.rect = rect;
  const std::optional<size_t> index = quad_in_place_index();
  if (!index || pass->quad_list.ElementAt(*index) != quad || !RectInLayer(*quad)) {
    return {mode, rect};
  }
  // The quads drawn next that share the layer and would not draw over each other, judged by
  // their rects in the layer; each is checked again as it is drawn. The copy covers every pixel
  // each may change.
  run.drawn.Reset(/*cleared=*/true);
  run.drawn.Add(quad->visible_rect);
  const gfx::Rect output = MoveFromDrawToWindowSpace(pass->output_rect);
  DrawnArea joined = run.drawn;
  gfx::Rect joined_rect = rect;
  size_t last = *index;
  for (; last > 0; --last) {
    const DrawQuad* next = pass->quad_list.ElementAt(last - 1);
    if (next->shared_quad_state != quad->shared_quad_state || !ReadsQuadBackdrop(*next)) break;
    const std::optional<gfx::Rect> in_layer = RectInLayer(*next);
    if (!in_layer || joined.Touches(*in_layer)) break;
    joined.Add(*in_layer);
    gfx::Rect pixels = MoveFromDrawToWindowSpace(PixelsChangedBy(next));
    pixels.Intersect(output);
    joined_rect.Union(pixels);
  }
  if (last == *index ||
      !SpendFilterPixels(pass->id, joined_rect.size().GetArea() - rect.size().GetArea(),
                         /*operations=*/0)) {
    return {mode, rect};
  }
  run.rect = joined_rect;
  run.next_index = *index - 1;
  run.next = pass->quad_list.ElementAt(run.next_index);
  run.last_index = last;
  return {mode, run.rect};
}

void GLRenderer::EndQuadBackdropRun() {
  if (quad_backdrop_run_.texture) gl_->DeleteTextures(1, &quad_backdrop_run_.texture);
  quad_backdrop_run_ = QuadBackdropRun();
}

void GLRenderer::CopyQuadBackdrop(QuadBackdrop* backdrop) {
  if (backdrop->mode == kBlendModeNone) return;
  QuadBackdropRun& run = quad_backdrop_run_;
  if (!run.texture) {
    uint32_t internal_format = 0;
    run.texture = GetBackdropTexture(run.rect, 1.0f, &internal_format);
  }
  backdrop->texture = run.texture;
}

void GLRenderer::UseQuadBackdrop(const QuadBackdrop& backdrop, bool rounded_corner) {
  const Program* program = current_program();
  if (backdrop.mode == kBlendModeNone || !program) return;
  const FragmentShader& fragment = program->fragment_shader();
  if (fragment.backdrop_location() == -1) return;
  SetBlendEnabled(rounded_corner);
  gl_->ActiveTexture(GL_TEXTURE0 + kQuadBackdropTextureUnit);
  gl_->BindTexture(GL_TEXTURE_2D, backdrop.texture);
  gl_->ActiveTexture(GL_TEXTURE0);
  gl_->Uniform1i(fragment.backdrop_location(), kQuadBackdropTextureUnit);
  const gfx::Rect& rect = backdrop.rect;
  gl_->Uniform4f(fragment.backdrop_rect_location(), static_cast<float>(rect.x()),
                 static_cast<float>(rect.y()), 1.0f / static_cast<float>(rect.width()),
                 1.0f / static_cast<float>(rect.height()));
}

void GLRenderer::DeleteQuadBackdrop(QuadBackdrop* backdrop) {
  backdrop->texture = 0;
  if (!quad_backdrop_run_.next) EndQuadBackdropRun();
}

}  // namespace loom
