// Drawing the solid-colour quads that wait to share one draw call.

#include "loom/service/display/gl/gl_renderer.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

// Draws the waiting quads with one program, one blend state and one DrawElements call, then
// empties the batch. An empty batch returns before touching any GL state.
void GLRenderer::FlushSolidColorBatch() {
  SolidColorQuadBatch& batch = solid_color_batch_;
  if (batch.empty()) return;
  // A lone quad takes the single-quad path, which can also turn it into a clear. Clear() comes
  // last because the draw takes the quad by reference.
  if (batch.quad_count() == 1) {
    DrawSolidColorQuadAlone(batch.first());
    batch.Clear();
    return;
  }
  const gfx::ColorSpace pass_color_space = CurrentRenderPassColorSpace();
  SetBlendEnabled(batch.blending());
  SetUseProgram(ProgramKey::SolidColorBatch(tint_gl_composited_content_), pass_color_space,
                pass_color_space);
  SetShaderTintColorMatrix();
  PrepareGeometry(kSolidColorBatchBinding);
  solid_color_batch_geometry_->WriteVertices(batch.vertices().data(), batch.vertices().size());
  // Six indices make the two triangles of a quad, so three quads draw 18 indices and count as 6
  // triangles.
  gl_->DrawElements(GL_TRIANGLES, static_cast<GLsizei>(6 * batch.quad_count()), GL_UNSIGNED_SHORT,
                    nullptr);
  num_triangles_drawn_ += static_cast<int>(2 * batch.quad_count());
  batch.Clear();
}

void GLRenderer::DrawSolidColorQuadAlone(const SolidColorQuadDraw& draw) {
  const gfx::ColorSpace pass_color_space = CurrentRenderPassColorSpace();
  SetUseProgram(ProgramKey::SolidColor(kNoAA, tint_gl_composited_content_, false), pass_color_space,
                pass_color_space);
  // Both clears return before any uniform, blend or geometry setup and add nothing to
  // num_triangles_drawn_. The whole-backing case is tested first, so it wins if both flags are
  // set.
  if (draw.whole_backing) {
    ClearWholeBacking(draw.color);
    return;
  }
  if (draw.clear) {
    ClearSolidColorRect(draw.clear_rect, draw.color);
    return;
  }
  const Program* program = current_program();
  if (program && program->fragment_shader().color_location() != -1) {
    gl_->Uniform4fv(program->fragment_shader().color_location(), 1, draw.color);
  }
  SetShaderTintColorMatrix();
  SetBlendEnabled(draw.blending);
  ApplyBlendModeUsingBlendFunc(draw.blend_mode);
  PrepareGeometry(kSharedBinding);
  SetShaderQuadF(draw.local_quad);
  if (program && program->vertex_shader().matrix_location() != -1) {
    gl_->UniformMatrix4fv(program->vertex_shader().matrix_location(), 1, false, draw.matrix);
  }
  gl_->DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  num_triangles_drawn_ += 2;
  // Later draws, such as a batch, which picks no blend function itself, rely on finding the
  // default one.
  RestoreBlendFuncToDefault(draw.blend_mode);
}

void GLRenderer::ClearSolidColorRect(const gfx::Rect& window_rect, const float rgba[4]) {
  gl_->Enable(GL_SCISSOR_TEST);
  gl_->Scissor(window_rect.x(), window_rect.y(), window_rect.width(), window_rect.height());
  gl_->ClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  gl_->Clear(GL_COLOR_BUFFER_BIT);
  // Puts back the scissor state the renderer has on record; otherwise later draws would be clipped
  // to window_rect.
  if (is_scissor_enabled_) {
    gl_->Enable(GL_SCISSOR_TEST);
  } else {
    gl_->Disable(GL_SCISSOR_TEST);
  }
  gl_->Scissor(scissor_rect_.x(), scissor_rect_.y(), scissor_rect_.width(), scissor_rect_.height());
}

void GLRenderer::ClearWholeBacking(const float rgba[4]) {
  // glClear obeys the scissor test but not the viewport, so with the test off the colour reaches
  // the margins outside the viewport too.
  gl_->Disable(GL_SCISSOR_TEST);
  gl_->ClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  gl_->Clear(GL_COLOR_BUFFER_BIT);
  gfx::Rect viewport = current_window_space_viewport();
  viewport.Intersect(gfx::Rect(current_surface_size()));
  // An empty intersection goes to ClearMargins and is not recorded as a viewport with stale
  // margins.
  if (!viewport.IsEmpty() && CanLeaveMarginsStale()) {
    current_framebuffer_texture_->set_stale_margins_viewport(viewport);
  } else {
    ClearMargins(viewport, current_surface_size());
  }
  if (is_scissor_enabled_) gl_->Enable(GL_SCISSOR_TEST);
}

void GLRenderer::FlushPendingQuads() {
  FlushSolidColorBatch();
  FlushTextureQuadCache(kSharedBinding);
}

}  // namespace loom
