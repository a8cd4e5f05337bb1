// A pass's whole clear to transparent black, held back until its first draw: on a software
// rasteriser it costs about as much as a draw over the whole target, and a draw that replaces
// every pixel without blending leaves no trace of it.

#include "loom/service/display/gl/gl_renderer.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

void GLRenderer::IssuePendingClear() {
  if (!clear_pending_) return;
  clear_pending_ = false;
  gl_->Disable(GL_SCISSOR_TEST);
  gl_->ClearColor(0, 0, 0, 0);
  gl_->Clear(GL_COLOR_BUFFER_BIT);
  if (is_scissor_enabled_) gl_->Enable(GL_SCISSOR_TEST);
}

bool GLRenderer::CanDeferClear() const {
  const QuadList& quads = current_frame().current_render_pass->quad_list;
  return !is_scissor_enabled_ && !quads.empty() &&
         quads.back()->material == DrawQuad::Material::kAggregatedRenderPass &&
         current_window_space_viewport().Contains(gfx::Rect(current_surface_size()));
}

// Texel for pixel, the quad's geometry covers whole pixels; without blending, stencil or a
// clip, each of them takes the program's colour whatever it held.
bool GLRenderer::ReplacesEveryPixel(const DrawRenderPassDrawQuadParams& params) const {
  if (!params.texel_aligned || params.clip_region || blend_shadow_ || stencil_shadow_) {
    return false;
  }
  const gfx::Rect target(current_surface_size());
  if (is_scissor_enabled_ && !scissor_rect_.Contains(target)) return false;
  const gfx::Rect drawn = MoveFromDrawToWindowSpace(
      gfx::ToEnclosedRect(params.quad_to_target_transform.MapRect(params.draw_rect)));
  return drawn.Contains(target) && current_window_space_viewport().Contains(target);
}

}  // namespace loom
