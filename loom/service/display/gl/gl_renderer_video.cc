// Stream-video quads (one external texture) and YUV video quads (separate planes).

#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/output/output_surface.h"
#include "platform/frame/quads/scaled_geometry.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/stream_video_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {
namespace {

// A quad is clipped when it has a clip region or when only part of its rect is visible. The
// drawers pick their timer name with the same test that DrawVideoQuadGeometry uses to pick its
// path, so the name in a trace matches the geometry drawn.
bool IsClipped(const DrawQuad* quad, const gfx::QuadF* clip_region) {
  return clip_region || quad->rect != quad->visible_rect;
}

// The precision depends on the visible layer size, not on the size of this quad. The cache pointer
// leads to a renderer member that both video drawers share.
TexCoordPrecision VideoPrecision(gpu::gles2::GLES2Interface* gl, int* highp_threshold_cache,
                                 int highp_threshold_min, const DrawQuad* quad) {
  return TexCoordPrecisionRequired(gl, highp_threshold_cache, highp_threshold_min,
                                   quad->shared_quad_state->visible_quad_layer_rect.size());
}

}  // namespace

// Draws the geometry for both kinds of video quad, with the program and uniforms the caller has
// already set. An unclipped quad uses the shared quad geometry; a clipped one brings its own
// corner points and matching texture coordinates.
void GLRenderer::DrawVideoQuadGeometry(const DrawQuad* quad, const gfx::QuadF* clip_region) {
  const gfx::RectF tile_rect(quad->rect);
  const gfx::Transform& quad_to_target = quad->shared_quad_state->quad_to_target_transform;
  if (!IsClipped(quad, clip_region)) {
    DrawQuadGeometry(current_frame().projection_matrix, quad_to_target, tile_rect);
    return;
  }
  // A clip region takes precedence; without one, the visible rect is the shape to draw.
  gfx::QuadF points = clip_region ? *clip_region : gfx::QuadF(gfx::RectF(quad->visible_rect));
  float uvs[8];
  // The points are passed by pointer and the UVs filled in together with them. When no UVs can be
  // had, nothing is drawn.
  if (!GetScaledUVs(quad->rect, &points, uvs)) return;
  // Points go from tile units to fractions of the tile and then shift by half, because the unit
  // quad is centred on the origin. In a tile 20 wide, x = 10 becomes 0.5 and then 0.
  points.Scale(1.0f / tile_rect.width(), 1.0f / tile_rect.height());
  points += gfx::Vector2dF(-0.5f, -0.5f);
  DrawQuadGeometryClippedByQuadF(quad_to_target, tile_rect, points, uvs);
}

void GLRenderer::DrawStreamVideoQuad(const StreamVideoDrawQuad* quad,
                                     const gfx::QuadF* clip_region) {
  const SharedQuadState* state = quad->shared_quad_state;
  // The timer lives until the function returns, so its query spans the draw below.
  ScopedTimerQuery timer(
      CompositeTimeTracingEnabled(), gl_, &timer_queries_,
      IsClipped(quad, clip_region) ? "kStreamVideoContentClipped" : "kStreamVideoContent");
  SetBlendEnabled(ShouldDrawWithBlending(quad));
  const TexCoordPrecision precision =
      VideoPrecision(gl_, &highp_threshold_cache_, settings_->highp_threshold_min, quad);
  // The lock is held to the end of the function, so the texture stays readable through the draw.
  // Its target also decides the sampler type, and so the program.
  DisplayResourceProviderGL::ScopedReadLockGL lock(resource_provider_gl(), quad->resource_id());
  // An external image the context cannot view as external is read as the 2-D texture it is.
  SetUseProgram(ProgramKey::VideoStream(precision, SamplerTypeFromTextureTarget(lock.target()),
                                        ShouldApplyRoundedCorner(quad)),
                lock.color_space(), CurrentRenderPassColorSpace(), false, 8, quad->resource_id());
  gl_->BindTexture(lock.target(), lock.texture_id());

  const Program* program = current_program();
  // The quad's unit square lands on [uv_top_left, uv_bottom_right]: scaled first, then moved
  // (scaling after the move would scale the offset too).
  gfx::Transform tex_matrix;
  tex_matrix.Translate(quad->uv_top_left.x(), quad->uv_top_left.y());
  tex_matrix.Scale(quad->uv_bottom_right.x() - quad->uv_top_left.x(),
                   quad->uv_bottom_right.y() - quad->uv_top_left.y());
  float gl_matrix[16];
  ToGLMatrix(gl_matrix, tex_matrix);
  // The program has to be in use by now, since GL sets uniforms on the current program.
  gl_->UniformMatrix4fv(program->vertex_shader().tex_matrix_location(), 1, false, gl_matrix);
  SetShaderOpacity(state->opacity);
  SetShaderRoundedCornerIfNeeded(quad);
  // The clamp is computed from the same UV corners as the matrix, so filtering at the edge of the
  // video does not pick up texels outside it. The sampler type decides whether it is in texels or
  // in 0 to 1.
  const std::array<float, 4> clamp = UVClampRect(
      gfx::RectF(quad->uv_top_left, gfx::SizeF(quad->uv_bottom_right.x() - quad->uv_top_left.x(),
                                               quad->uv_bottom_right.y() - quad->uv_top_left.y())),
      lock.size(), SamplerTypeFromTextureTarget(lock.target()));
  gl_->Uniform4f(program->fragment_shader().tex_clamp_rect_location(), clamp[0], clamp[1],
                 clamp[2], clamp[3]);
  DrawVideoQuadGeometry(quad, clip_region);
  // Only the visible part is recorded as drawn, not the whole rect.
  AddDrawnRect(quad->visible_rect, state->quad_to_target_transform, &drawn_rects_);
}

// Draws a video frame from separate luma, chroma and optional alpha planes, converting its colours
// in the shader. Each plane keeps a fixed texture unit: Y on 1, U or combined UV on 2, V on 3,
// alpha on 4. The locks bind the planes to these units and the sampler uniforms further down must
// name the same numbers.
void GLRenderer::DrawYUVVideoQuad(const YUVVideoDrawQuad* quad, const gfx::QuadF* clip_region) {
  const SharedQuadState* state = quad->shared_quad_state;
  ScopedTimerQuery timer(
      CompositeTimeTracingEnabled(), gl_, &timer_queries_,
      IsClipped(quad, clip_region) ? "kYuvVideoContentClipped" : "kYuvVideoContent");
  SetBlendEnabled(ShouldDrawWithBlending(quad));
  const TexCoordPrecision precision =
      VideoPrecision(gl_, &highp_threshold_cache_, settings_->highp_threshold_min, quad);

  // U and V naming the same resource means that one texture holds both, so it is locked once and
  // unit 3 is left alone.
  const bool one_uv_texture = quad->u_plane_resource_id() == quad->v_plane_resource_id();
  const bool has_alpha = quad->a_plane_resource_id() != kInvalidResourceId;
  DisplayResourceProviderGL* provider = resource_provider_gl();
  DisplayResourceProviderGL::ScopedSamplerGL y_lock(provider, quad->y_plane_resource_id(),
                                                    GL_TEXTURE1, GL_LINEAR);
  DisplayResourceProviderGL::ScopedSamplerGL u_lock(provider, quad->u_plane_resource_id(),
                                                    GL_TEXTURE2, GL_LINEAR);
  // Optionals let a lock be taken conditionally and still last until after the draw; a lock
  // declared inside the `if` would end with it.
  std::optional<DisplayResourceProviderGL::ScopedSamplerGL> v_lock;
  if (!one_uv_texture) v_lock.emplace(provider, quad->v_plane_resource_id(), GL_TEXTURE3, GL_LINEAR);
  std::optional<DisplayResourceProviderGL::ScopedSamplerGL> a_lock;
  if (has_alpha) a_lock.emplace(provider, quad->a_plane_resource_id(), GL_TEXTURE4, GL_LINEAR);

  // Video without a valid colour space is taken to be REC709.
  const gfx::ColorSpace source = quad->video_color_space.IsValid()
                                     ? quad->video_color_space
                                     : gfx::ColorSpace::CreateREC709();
  gfx::ColorSpace destination = CurrentRenderPassColorSpace();
  // The render pass colour space gives way to sRGB only when all three hold: the output supports
  // DC layers, the video is not HDR, and its Y plane is an overlay candidate.
  if (output_surface_->capabilities().supports_dc_layers && !source.IsHDR() &&
      resource_provider_->IsOverlayCandidate(quad->y_plane_resource_id())) {
    destination = gfx::ColorSpace::CreateSRGB();
  }
  // The Y plane's target stands for all planes: there is one sampler type in the program key, so
  // the planes need to share a target type.
  const SamplerType sampler = SamplerTypeFromTextureTarget(y_lock.target());
  SetUseProgram(
      ProgramKey::YUVVideo(precision, sampler, has_alpha ? kYUVHasAlphaTexture : kYUVNoAlphaTexture,
                           one_uv_texture ? kUVTextureModeUV : kUVTextureModeUAndV,
                           tint_gl_composited_content_, ShouldApplyRoundedCorner(quad)),
      source, destination, true, static_cast<int>(quad->bits_per_channel),
      quad->y_plane_resource_id());
  SetShaderTintColorMatrix();
  SetShaderRoundedCornerIfNeeded(quad);

  // These turn texels into texture coordinates. Rectangle textures are addressed in texels, so
  // their factors stay 1; for others an 8x8 luma plane gives 1/8 and its 4x4 chroma plane 1/4.
  float sx = 1, sy = 1, su = 1, sv = 1;
  if (sampler != kSamplerType2DRect) {
    sx = 1.0f / static_cast<float>(quad->ya_tex_size.width());
    sy = 1.0f / static_cast<float>(quad->ya_tex_size.height());
    su = 1.0f / static_cast<float>(quad->uv_tex_size.width());
    sv = 1.0f / static_cast<float>(quad->uv_tex_size.height());
  }
  const gfx::RectF& ya = quad->ya_tex_coord_rect;
  const gfx::RectF& uv = quad->uv_tex_coord_rect;
  const Program* program = current_program();
  const VertexShader& vertex = program->vertex_shader();
  const FragmentShader& fragment = program->fragment_shader();
  // Luma and chroma have their own scale and offset because their planes may differ in size,
  // though both map the same unit square of the quad.
  gl_->Uniform2f(vertex.ya_tex_scale_location(), ya.width() * sx, ya.height() * sy);
  gl_->Uniform2f(vertex.ya_tex_offset_location(), ya.x() * sx, ya.y() * sy);
  gl_->Uniform2f(vertex.uv_tex_scale_location(), uv.width() * su, uv.height() * sv);
  gl_->Uniform2f(vertex.uv_tex_offset_location(), uv.x() * su, uv.y() * sv);
  gfx::RectF ya_clamp(ya.x() * sx, ya.y() * sy, ya.width() * sx, ya.height() * sy);
  // `sx` and `sy` are one texel in the units of the coordinates, so half of each is the right
  // inset for either sampler type. A full 8x8 luma plane is clamped to 0.0625 to 0.9375.
  ya_clamp.Inset(gfx::InsetsF::VH(0.5f * sy, 0.5f * sx));
  gfx::RectF uv_clamp(uv.x() * su, uv.y() * sv, uv.width() * su, uv.height() * sv);
  // Chroma needs its own inset, as its texels are often larger: a full 4x4 plane is clamped to
  // 0.125 to 0.875.
  uv_clamp.Inset(gfx::InsetsF::VH(0.5f * sv, 0.5f * su));
  gl_->Uniform4f(fragment.ya_clamp_rect_location(), ya_clamp.x(), ya_clamp.y(), ya_clamp.right(),
                 ya_clamp.bottom());
  gl_->Uniform4f(fragment.uv_clamp_rect_location(), uv_clamp.x(), uv_clamp.y(), uv_clamp.right(),
                 uv_clamp.bottom());

  // Sampler uniforms take the index of the unit, not the GL_TEXTURE enum: GL_TEXTURE1 is 1.
  gl_->Uniform1i(fragment.y_texture_location(), 1);
  // This must follow the UV mode given in the program key, which decides whether the shader has
  // one chroma sampler or two.
  if (one_uv_texture) {
    gl_->Uniform1i(fragment.uv_texture_location(), 2);
  } else {
    gl_->Uniform1i(fragment.u_texture_location(), 2);
    gl_->Uniform1i(fragment.v_texture_location(), 3);
  }
  if (has_alpha) gl_->Uniform1i(fragment.a_texture_location(), 4);
  gl_->Uniform1f(fragment.resource_multiplier_location(), quad->resource_multiplier);
  gl_->Uniform1f(fragment.resource_offset_location(), quad->resource_offset);
  SetShaderOpacity(state->opacity);
  // The geometry goes last, once the uniforms are set and while the plane locks are still held.
  DrawVideoQuadGeometry(quad, clip_region);
  AddDrawnRect(quad->visible_rect, state->quad_to_target_transform, &drawn_rects_);
}

}  // namespace loom
