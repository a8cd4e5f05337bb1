// The backing of a pass past its viewport, its margins: transparent black wherever a draw may
// sample them. A colour over the whole viewport is cleared over the whole backing, much cheaper
// on a software rasteriser than a scissored clear; putting the margins back is left, where it
// can be, until a draw is about to read past the viewport, which most never do.

#include "loom/service/display/gl/gl_renderer.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

void GLRenderer::ClearMargins(const gfx::Rect& viewport, const gfx::Size& backing_size) {
  const gfx::Rect backing(backing_size);
  const gfx::Rect past_viewport[] = {
      gfx::Rect(0, 0, viewport.x(), backing.height()),
      gfx::Rect(viewport.right(), 0, backing.width() - viewport.right(), backing.height()),
      gfx::Rect(viewport.x(), 0, viewport.width(), viewport.y()),
      gfx::Rect(viewport.x(), viewport.bottom(), viewport.width(),
                backing.height() - viewport.bottom()),
  };
  const float transparent[4] = {0, 0, 0, 0};
  for (const gfx::Rect& strip : past_viewport) {
    if (!strip.IsEmpty()) ClearSolidColorRect(strip, transparent);
  }
}

// A copy of the pass reads its backing as soon as it is drawn. A pass whose margins were sampled
// before is likely sampled there again: clearing them with the pass spares the draw that samples
// it a switch of framebuffers, which costs a software rasteriser a flush.
bool GLRenderer::CanLeaveMarginsStale() const {
  return current_framebuffer_texture_ && !current_framebuffer_texture_->margins_sampled() &&
         current_frame().current_render_pass->copy_requests.empty();
}

// Margins left past another viewport may lie inside this one, where the pass can draw before
// anything samples them: cleared then, they would take what it drew there with them.
void GLRenderer::ClearMarginsLeftPastAnotherViewport() {
  if (!current_framebuffer_texture_) return;
  const gfx::Rect stale = current_framebuffer_texture_->stale_margins_viewport();
  if (stale.IsEmpty()) return;
  gfx::Rect viewport = current_window_space_viewport();
  viewport.Intersect(gfx::Rect(current_surface_size()));
  if (viewport == stale) return;
  ClearMargins(stale, current_framebuffer_texture_->size());
  current_framebuffer_texture_->set_stale_margins_viewport(gfx::Rect());
}

// Texel for pixel, with nearest sampling, a draw reads only the texels of the rect it samples.
void GLRenderer::ClearStaleMarginsBeforeSampling(const DrawRenderPassDrawQuadParams& params) {
  ScopedRenderPassTexture* texture = params.pass_texture;
  if (!texture || texture->stale_margins_viewport().IsEmpty()) return;
  const gfx::Rect viewport = texture->stale_margins_viewport();
  if (!params.filters && IsRPDQTexelAligned(params)) {
    // Pass backings are drawn upside down.
    const gfx::RectF& tex = params.tex_coord_rect;
    const gfx::RectF sampled(tex.x(), static_cast<float>(texture->size().height()) - tex.bottom(),
                             tex.width(), tex.height());
    if (gfx::RectF(viewport).Contains(sampled)) return;
  }
  gl_->BindFramebuffer(GL_FRAMEBUFFER, offscreen_framebuffer_id_);
  gl_->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->id(), 0);
  // A stencil buffer of another size would bound the clears; the pass drawn next attaches its
  // own again.
  gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  ClearMargins(viewport, texture->size());
  texture->set_stale_margins_viewport(gfx::Rect());
  texture->set_margins_sampled();
}

}  // namespace loom
