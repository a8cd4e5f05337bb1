// Backdrop reading: what lies under a render-pass quad that blends in its shader, copied out of
// the bound framebuffer into a texture of its own before the quad is drawn.

#include "loom/service/display/gl_renderer.h"
#include "loom/service/display/output_surface.h"
#include "platform/cc/base/math_util.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/scaled_geometry.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/resources/resource_format_utils.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gfx/geometry/size_conversions.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {
namespace {

// A mapped box no wider or taller than this covers no pixel.
constexpr float kEmptyExtent = 9.536743e-7f;

}  // namespace

// A NaN opacity is not 0.
bool GLRenderer::ShouldApplyBackdropFilters(const DrawRenderPassDrawQuadParams* params) {
  // With a null filter list this stops before the quad is read. At opacity 0 nothing of a filtered
  // backdrop would show.
  return params->backdrop_filters && !(params->quad->shared_quad_state->opacity == 0.0f);
}

// Finds the window-space pixels under the quad by mapping its geometry through device_transform
// and then trimming the box. An empty rect means that the box has no area or misses the pass.
gfx::Rect GLRenderer::GetBackdropBoundingBoxForRenderPassQuad(
    const DrawRenderPassDrawQuadParams* params) const {
  gfx::QuadF region;
  if (!GetScaledRegion(params->quad->rect, params->clip_region, &region)) {
    // When GetScaledRegion reports false, the whole shared quad stands in for the clipped region.
    region = gfx::QuadF(shared_geometry_quad_.BoundingBox());
  }
  const gfx::RectF box =
      cc::MathUtil::MapClippedRect(params->device_transform, region.BoundingBox());
  if (box.width() <= kEmptyExtent || box.height() <= kEmptyExtent) return gfx::Rect();
  // Rounds outward so that partly covered pixels count: a box from 10.3 to 20.2 becomes 10 to 21,
  // and the outset below makes it 9 to 22.
  gfx::Rect rect = gfx::ToEnclosingRect(box);
  // Filtered and anti-aliased edges reach a pixel beyond the quad.
  if (!rect.IsEmpty() && (params->filters || params->anti_aliased)) rect.Outset(1);
  // This cut follows the outset, so the extra pixel cannot reach outside the render pass.
  rect.Intersect(MoveFromDrawToWindowSpace(current_frame().current_render_pass->output_rect));
  // A filter can pull in pixels from beyond the viewport, but no farther than its largest
  // movement. With a viewport from 0 to 100 and a movement of 30, pixels from -30 to 130 survive
  // this cut.
  if (ShouldApplyBackdropFilters(params)) {
    gfx::Rect viewport = current_window_space_viewport();
    viewport.Outset(static_cast<int>(params->backdrop_filters->MaximumPixelMovement()));
    rect.Intersect(viewport);
  }
  return rect;
}

// Returns a new texture that is not recorded here, so the caller owns it. Only the blit branch
// applies scale; the other two copy at full size.
uint32_t GLRenderer::GetBackdropTexture(const gfx::Rect& window_rect, float scale) {
  GLuint texture = 0;
  gl_->GenTextures(1, &texture);
  gl_->BindTexture(GL_TEXTURE_2D, texture);
  // The texture has a single level, and the default minification filter would make it incomplete.
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const RenderPassUnsizedFormat format =
      GetRenderPassUnsizedFormat(CurrentRenderPassResourceFormat());

  if (scale != 1.0f && can_blit_scaled_backdrop_) {
    // Rounding up keeps a thin rect from vanishing: 101x1 at 0.5 gives 51x1.
    const gfx::Size size = gfx::ScaleToCeiledSize(window_rect.size(), scale);
    gl_->TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internal_format), size.width(),
                    size.height(), 0, format.data_format, format.data_type, nullptr);
    GLuint framebuffer = 0;
    gl_->GenFramebuffers(1, &framebuffer);
    // Only the draw binding moves, so the blit still reads from the framebuffer bound for reading.
    gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    gl_->FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // The scissor test clips blits too, so the box must cover the whole destination.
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
    // Takes the pixels from the pass's texture by id, not through the framebuffer. Unlike
    // CopyTexImage2D it needs storage defined beforehand.
    gl_->CopySubTextureTALVENOR(current_framebuffer_texture_->id(), 0, GL_TEXTURE_2D, texture, 0, 0,
                                0, window_rect.x(), window_rect.y(), window_rect.width(),
                                window_rect.height(), GL_FALSE, GL_FALSE, GL_FALSE);
  } else {
    GLenum copy_format = GetFramebufferCopyTextureFormat();
    // A copy cannot take a BGRA internal format.
    if (copy_format == GL_BGRA_EXT) copy_format = GL_RGBA;
    gl_->CopyTexImage2D(GL_TEXTURE_2D, 0, copy_format, window_rect.x(), window_rect.y(),
                        window_rect.width(), window_rect.height(), 0);
  }
  gl_->BindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

uint32_t GLRenderer::GetFramebufferCopyTextureFormat() {
  // A null texture means that the output surface is being drawn to, and only that surface knows
  // its format.
  if (current_framebuffer_texture_) {
    return GLCopyTextureInternalFormat(CurrentRenderPassResourceFormat());
  }
  return output_surface_->GetFramebufferCopyTextureFormat();
}

}  // namespace loom
