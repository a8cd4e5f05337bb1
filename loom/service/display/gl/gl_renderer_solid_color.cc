// Debug-border and solid-colour quads: the solid colour's scissored-clear fast path, and how a quad
// joins the draw it shares with the solid colours around it.

#include <algorithm>
#include <cmath>
#include <limits>

#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/output/output_surface.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/quads/debug_border_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/color_transform.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {
namespace {

// The colour as the program path would send it: premultiplied in integers, then scaled.
void PremultipliedColor(SkColor color, float opacity, float out[4]) {
  const unsigned alpha = SkColorGetA(color);
  const float scale = opacity / 255.0f;
  out[0] = static_cast<float>((SkColorGetR(color) * (alpha + 1)) >> 8) * scale;
  out[1] = static_cast<float>((SkColorGetG(color) * (alpha + 1)) >> 8) * scale;
  out[2] = static_cast<float>((SkColorGetB(color) * (alpha + 1)) >> 8) * scale;
  out[3] = static_cast<float>(alpha) * scale;
}

}  // namespace

void GLRenderer::DrawDebugBorderQuad(const DebugBorderDrawQuad* quad) {
  SetBlendEnabled(ShouldDrawWithBlending(quad));
  SetUseProgram(ProgramKey::DebugBorder(), gfx::ColorSpace::CreateSRGB(),
                CurrentRenderPassColorSpace());
  gfx::Transform quad_rect_matrix;
  QuadRectTransform(&quad_rect_matrix, quad->shared_quad_state->quad_to_target_transform,
                    gfx::RectF(quad->rect));
  SetShaderMatrix(current_frame().projection_matrix * quad_rect_matrix);
  SetShaderColor(quad->color, 1.0f);
  PrepareGeometry(kSharedBinding);
  gl_->LineWidth(static_cast<float>(quad->width));
  gl_->DrawElements(GL_LINE_LOOP, 4, GL_UNSIGNED_SHORT, nullptr);
}

void GLRenderer::DrawSolidColorQuad(const SolidColorDrawQuad* quad,
                                    const gfx::QuadF* clip_region) {
  const SharedQuadState* state = quad->shared_quad_state;
  const float opacity = state->opacity;
  const float alpha = static_cast<float>(SkColorGetA(quad->color)) * (1.0f / 255.0f) * opacity;
  if (state->blend_mode == SkBlendMode::kSrcOver &&
      alpha < std::numeric_limits<float>::epsilon() && ShouldDrawWithBlending(quad)) {
    return;
  }
  const gfx::Transform device_transform =
      SolidColorDeviceTransform(state->quad_to_target_transform);
  if (!device_transform.IsInvertible()) return;

  gfx::QuadF local_quad{gfx::RectF(quad->visible_rect)};
  const gfx::Rect& tile_rect = quad->visible_rect;
  gfx::QuadF device_layer_quad;
  bool use_aa = false;
  if (settings_->allow_antialiasing && !quad->force_anti_aliasing_off && IsEdge(quad) &&
      !MapsOntoWholePixels(device_transform, state->visible_quad_layer_rect)) {
    bool clipped = false;
    device_layer_quad = cc::MathUtil::MapQuad(
        device_transform, gfx::QuadF(gfx::RectF(state->visible_quad_layer_rect)), &clipped);
    use_aa = ShouldAntialiasQuad(device_layer_quad, clipped, false);
  }
  float edge[24];
  SetupQuadForClippingAndAntialiasing(device_transform, quad,
                                      use_aa ? &device_layer_quad : nullptr, clip_region,
                                      &local_quad, edge);
  const SkColor color = ColorInPassSpace(quad->color);
  const bool tracing = CompositeTimeTracingEnabled();

  if (!use_aa && !ShouldApplyRoundedCorner(quad) &&
      (state->blend_mode == SkBlendMode::kSrcOver || state->blend_mode == SkBlendMode::kSrc)) {
    const SolidColorQuadDraw draw = PlanSolidColorQuad(quad, device_transform, local_quad, color);
    ScopedTimerQuery timer(tracing, gl_, &timer_queries_, "kSolidColor");
    if (!solid_color_batch_.Accepts(draw)) FlushSolidColorBatch();
    solid_color_batch_.Append(draw);
    // A timed draw is drawn within its own timer.
    if (tracing) FlushSolidColorBatch();
    AddDrawnRect(quad->visible_rect, state->quad_to_target_transform, &drawn_rects_);
    return;
  }

  FlushSolidColorBatch();
  ScopedTimerQuery timer(tracing, gl_, &timer_queries_, use_aa ? "kSolidColorAA" : "kSolidColor");
  const gfx::ColorSpace pass_color_space = CurrentRenderPassColorSpace();
  QuadBackdrop backdrop = PlanQuadBackdrop(quad, use_aa);
  CopyQuadBackdrop(&backdrop);
  ProgramKey key = ProgramKey::SolidColor(use_aa ? kUseAA : kNoAA, tint_gl_composited_content_,
                                          ShouldApplyRoundedCorner(quad));
  key.set_has_advanced_blend_equation(UsesAdvancedBlendEquation(state->blend_mode));
  key.set_shader_blend_mode(backdrop.mode);
  SetUseProgram(key, pass_color_space, pass_color_space);
  SetShaderColor(color, opacity);
  SetShaderRoundedCornerIfNeeded(quad);
  SetShaderTintColorMatrix();
  if (use_aa) {
    gl_->Uniform3fv(current_program()->vertex_shader().edge_location(), 8, edge);
    SetBlendEnabled(true);
    ApplyBlendModeUsingBlendFunc(state->blend_mode);
    UseQuadBackdrop(backdrop, ShouldApplyRoundedCorner(quad));
    DrawQuadGeometryWithAA(quad, &local_quad, tile_rect);
  } else {
    SetBlendEnabled(ShouldDrawWithBlending(quad));
    ApplyBlendModeUsingBlendFunc(state->blend_mode);
    UseQuadBackdrop(backdrop, ShouldApplyRoundedCorner(quad));
    PrepareGeometry(kSharedBinding);
    SetShaderQuadF(local_quad);
    SetShaderMatrix(current_frame().projection_matrix * state->quad_to_target_transform);
    gl_->DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    num_triangles_drawn_ += 2;
  }
  RestoreBlendFuncToDefault(state->blend_mode);
  DeleteQuadBackdrop(&backdrop);
  AddDrawnRect(quad->visible_rect, state->quad_to_target_transform, &drawn_rects_);
}

GLRenderer::SolidColorPass& GLRenderer::CurrentSolidColorPass() {
  if (solid_color_pass_) return *solid_color_pass_;
  SolidColorPass& pass = solid_color_pass_.emplace(SolidColorPass());
  pass.screen = ScreenTransform();
  pass.untransformed_device = pass.screen;
  pass.untransformed_device.FlattenTo2d();
  ToGLMatrix(pass.untransformed_matrix, current_frame().projection_matrix);
  pass.converts_colors = CurrentRenderPassColorSpace() != gfx::ColorSpace::CreateSRGB();
  pass.applies_color_matrix = HasOutputColorMatrix();
  return pass;
}

gfx::Transform GLRenderer::SolidColorDeviceTransform(const gfx::Transform& quad_to_target) {
  const SolidColorPass& pass = CurrentSolidColorPass();
  if (quad_to_target.IsIdentity()) return pass.untransformed_device;
  gfx::Transform device_transform = pass.screen * quad_to_target;
  device_transform.FlattenTo2d();
  return device_transform;
}

SkColor GLRenderer::ColorInPassSpace(SkColor color) {
  SolidColorPass& pass = CurrentSolidColorPass();
  if (!pass.converts_colors && !pass.applies_color_matrix) return color;
  if (pass.has_last && pass.last_color == color) return pass.last_converted;
  pass.last_color = color;
  if (pass.converts_colors) {
    const gfx::ColorSpace pass_color_space = CurrentRenderPassColorSpace();
    const gfx::ColorSpace srgb = gfx::ColorSpace::CreateSRGB();
    SkColor4f c = SkColor4f::FromColor(color);
    gfx::ColorTransform::TriStim rgb(c.fR, c.fG, c.fB);
    program_cache_
        .GetColorTransform(srgb, pass_color_space,
                           current_frame().display_color_spaces.GetSDRMaxLuminanceNits())
        ->Transform(&rgb, 1);
    c = {rgb.x(), rgb.y(), rgb.z(), c.fA};
    color = c.toSkColor();
  }
  if (pass.applies_color_matrix) {
    const SkColor4f c = SkColor4f::FromColor(color);
    const SkV4 mapped = output_surface_->color_matrix().map(c.fR, c.fG, c.fB, c.fA);
    color = SkColor4f{mapped.x, mapped.y, mapped.z, mapped.w}.toSkColor();
  }
  pass.last_converted = color;
  pass.has_last = true;
  return color;
}

SolidColorQuadDraw GLRenderer::PlanSolidColorQuad(const SolidColorDrawQuad* quad,
                                                  const gfx::Transform& device_transform,
                                                  const gfx::QuadF& local_quad, SkColor color) {
  using Blending = SolidColorQuadDraw::Blending;
  const SharedQuadState* state = quad->shared_quad_state;
  SolidColorQuadDraw draw;
  draw.blend_mode = state->blend_mode;
  PremultipliedColor(color, state->opacity, draw.color);
  if (state->quad_to_target_transform.IsIdentity()) {
    std::copy_n(CurrentSolidColorPass().untransformed_matrix, 16, draw.matrix);
  } else {
    ToGLMatrix(draw.matrix, current_frame().projection_matrix * state->quad_to_target_transform);
  }
  const bool opaque = draw.color[3] == 1.0f;
  draw.clear = CanUseFastSolidColorDraw(quad);
  if (draw.clear) {
    // The scissor is in window space: the rect goes through the same device transform as the
    // program path's vertices, which flips it on flipped targets and moves it by the pass's
    // offset. A draw stops at the viewport; a clear would reach the backing's pixels past it,
    // which a pass quad may sample.
    const gfx::RectF device_rect = device_transform.MapRect(gfx::RectF(quad->visible_rect));
    draw.clear_rect = gfx::ToRoundedRect(device_rect);
    draw.clear_rect.Intersect(current_window_space_viewport());
    if (is_scissor_enabled_ && scissor_rect_.width() != 0 && scissor_rect_.height() != 0) {
      draw.clear_rect.Intersect(scissor_rect_);
    }
    // The clear leaves the clip region out, and so does the geometry standing for it. A colour
    // scaled by an opacity could round otherwise in a draw than in a clear.
    draw.local_quad = gfx::QuadF(gfx::RectF(quad->visible_rect));
    draw.alone = state->opacity != 1.0f || !ClearCoversTheQuadsPixels(device_rect);
    draw.whole_backing = !draw.alone && drawn_area_.NothingDrawn() &&
                         draw.clear_rect == current_window_space_viewport();
    draw.alone = draw.alone || draw.whole_backing;
    draw.batch_blending = opaque ? Blending::kEither : Blending::kOff;
    return draw;
  }
  draw.local_quad = local_quad;
  draw.blending = ShouldDrawWithBlending(quad) && !DrawsOntoClearPixels(quad);
  if (opaque) {
    draw.batch_blending = Blending::kEither;
  } else {
    // kSrc blends by (GL_ONE, GL_ZERO), which is no blending.
    draw.batch_blending = draw.blending && state->blend_mode == SkBlendMode::kSrcOver
                              ? Blending::kOn
                              : Blending::kOff;
  }
  return draw;
}

bool GLRenderer::ClearCoversTheQuadsPixels(const gfx::RectF& device_rect) const {
  // A draw covers the pixels whose centres its edges hold, after the rasteriser snaps them to a
  // sub-pixel grid; an edge that rounds to the nearest pixel boundary gives the same pixels
  // unless it lies on a centre.
  constexpr float kCentreMargin = 1.0f / 64.0f;
  for (const float edge :
       {device_rect.x(), device_rect.y(), device_rect.right(), device_rect.bottom()}) {
    if (std::abs(edge - std::floor(edge) - 0.5f) < kCentreMargin) return false;
  }
  // The clear reaches past an empty scissor, where a draw does not.
  return !is_scissor_enabled_ || (scissor_rect_.width() != 0 && scissor_rect_.height() != 0);
}

bool GLRenderer::CanUseFastSolidColorDraw(const SolidColorDrawQuad* quad) const {
  const SharedQuadState* state = quad->shared_quad_state;
  if (!use_fast_path_solid_color_quad_) return false;
  if (!state->mask_filter_info.rounded_corner_bounds().IsEmpty()) return false;
  if (!state->quad_to_target_transform.IsFlat()) return false;
  if (stencil_shadow_) return false;
  if (!state->quad_to_target_transform.Preserves2dAxisAlignment()) return false;
  if (state->blend_mode == SkBlendMode::kSrc) return true;
  if (state->blend_mode != SkBlendMode::kSrcOver) return false;
  if (quad->color >= 0xFF000000 && state->opacity >= 1.0f) return true;
  if (!current_frame().current_render_pass->has_transparent_background) return false;
  // Each translucent colour would walk every rect drawn before it, which makes a pass cost the
  // square of its quads; past a bound the program draws the same pixels instead.
  if (drawn_rects_.size() > kMaxDrawnRectsUnderAFastClear) return false;
  const gfx::Rect target_rect = gfx::ToRoundedRect(
      state->quad_to_target_transform.MapRect(gfx::RectF(quad->visible_rect)));
  for (const gfx::Rect& drawn : drawn_rects_) {
    if (drawn.Intersects(target_rect)) return false;
  }
  return true;
}

}  // namespace loom
