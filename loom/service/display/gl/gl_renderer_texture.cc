// Texture quads, batched: consecutive quads that share program, texture, filter, blending, blend
// mode and uniforms are drawn by one call; a quad alone over the shared geometry, several over a
// vertex stream.

#include <cmath>

#include "loom/service/display/gl/gl_renderer.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/quads/scaled_geometry.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {
namespace {

// Whether each texel the quad shows lands on one whole pixel of its target: placed by a whole
// translation, it shows as many texels as it has pixels, from a whole texel on.
bool MapsTexelsOntoPixels(const TextureDrawQuad& quad, const gfx::Size& texture_size) {
  // A scale, a turn or a fractional shift would put the sample points between texel centres, where
  // the two filters differ.
  if (!quad.shared_quad_state->quad_to_target_transform.IsIdentityOrIntegerTranslation())
    return false;
  // The corners are fractions of the texture: (0.25, 0) to (0.75, 1) of an 8 by 8 texture gives
  // texels from (2, 0) on, 4 wide and 8 high, so a 4 by 8 quad passes and an 8 by 8 one does not.
  const gfx::RectF uv = gfx::BoundingRect(quad.uv_top_left, quad.uv_bottom_right);
  const gfx::RectF texels(uv.x() * static_cast<float>(texture_size.width()),
                          uv.y() * static_cast<float>(texture_size.height()),
                          uv.width() * static_cast<float>(texture_size.width()),
                          uv.height() * static_cast<float>(texture_size.height()));
  return texels.x() == std::floor(texels.x()) && texels.y() == std::floor(texels.y()) &&
         texels.width() == static_cast<float>(quad.rect.width()) &&
         texels.height() == static_cast<float>(quad.rect.height());
}

}  // namespace

// Works out the state the quad needs, flushes the waiting batch if that state differs, then
// appends the quad's own data: one texture transform, four corner opacities and one matrix. The
// draw usually comes with a later flush; a quad that cannot share its draw is flushed before this
// returns.
void GLRenderer::EnqueueTextureQuad(const TextureDrawQuad* quad, const gfx::QuadF* clip_region) {
  // A clipped quad is drawn over geometry that holds a single quad, so the batch must be empty
  // before it is added; the quads already waiting come earlier in the order and go first.
  if (clip_region) FlushTextureQuadCache(kSharedBinding);
  const SharedQuadState* state = quad->shared_quad_state;
  TextureQuadBatch& batch = draw_cache_;
  // Consecutive quads of one resource reuse what was read for the first, without another read
  // lock. This is a copy because its size is still used by reference after the batch's fields may
  // have been overwritten.
  const TextureQuadBatch::Texture texture =
      !batch.is_empty && batch.resource_id == quad->resource_id()
          ? batch.texture
          : ReadTexture(quad->resource_id());
  const gfx::Size& texture_size = texture.size;
  const TexCoordPrecision precision = texture.precision;
  const SamplerType sampler = texture.sampler;
  const bool need_clamp = !quad->resource_size_in_pixels.IsEmpty() &&
                          (quad->uv_top_left != gfx::PointF(0, 0) ||
                           quad->uv_bottom_right != gfx::PointF(1, 1));
  ProgramKey key = ProgramKey::Texture(
      precision, sampler, quad->premultiplied_alpha ? kPremultipliedAlpha : kNonPremultipliedAlpha,
      quad->background_color != SK_ColorTRANSPARENT, need_clamp, tint_gl_composited_content_,
      ShouldApplyRoundedCorner(quad));
  const bool advanced_blend = UsesAdvancedBlendEquation(state->blend_mode);
  key.set_has_advanced_blend_equation(advanced_blend);
  // Planned before the join test, since the mode it picks is part of the program key.
  const QuadBackdrop backdrop = PlanQuadBackdrop(quad, /*anti_aliased=*/false);
  key.set_shader_blend_mode(backdrop.mode);
  const bool needs_blending = ShouldDrawWithBlending(quad) && !DrawsOntoClearPixels(quad);
  const gfx::RRectF& rounded_corner_bounds = state->mask_filter_info.rounded_corner_bounds();
  // Sampled at texel centres, linear filtering reads what nearest does, at about twice the cost
  // on a software rasteriser.
  const bool nearest = quad->nearest_neighbor || MapsTexelsOntoPixels(*quad, texture_size);

  // Whatever the draw sets once must match; transform, opacity, texture rectangle and flip may
  // differ, as they are stored per quad. The clamp and backdrop rectangles are not compared
  // because a quad that uses either is flushed at the end of this method and does not wait for
  // another.
  const bool joins =
      !batch.is_empty && batch.program_key == key && batch.resource_id == quad->resource_id() &&
      batch.needs_blending == needs_blending && batch.blend_mode == state->blend_mode &&
      batch.nearest_neighbor == nearest && batch.background_color == quad->background_color &&
      batch.rounded_corner_bounds == rounded_corner_bounds &&
      batch.quad_count() < TextureQuadBatch::kMaxQuads &&
      batch.is_video_frame == quad->is_video_frame;
  if (!joins) {
    // The flush reads the batch's fields, so it has to run before they are replaced; on an empty
    // batch it does nothing.
    FlushTextureQuadCache(kSharedBinding);
    batch.is_empty = false;
    batch.program_key = key;
    batch.resource_id = quad->resource_id();
    batch.texture = texture;
    batch.needs_blending = needs_blending;
    batch.blend_mode = state->blend_mode;
    batch.nearest_neighbor = nearest;
    batch.background_color = quad->background_color;
    batch.rounded_corner_bounds = rounded_corner_bounds;
    batch.is_video_frame = quad->is_video_frame;
    batch.backdrop_rect = backdrop.rect;
  }

  const gfx::RectF uv = gfx::BoundingRect(quad->uv_top_left, quad->uv_bottom_right);
  // Cuts the texture rectangle down to the visible part: a quad 10 wide showing its left 5 pixels,
  // with u from 0 to 1, keeps u from 0 to 0.5.
  const gfx::RectF visible_uv = cc::MathUtil::ScaleRectProportional(
      uv, gfx::RectF(quad->rect), gfx::RectF(quad->visible_rect));
  std::array<float, 4> xform = {visible_uv.x(), visible_uv.y(),
                                visible_uv.right() - visible_uv.x(),
                                visible_uv.bottom() - visible_uv.y()};
  // The entries are origin, then extent. The flip mirrors v within the texture: origin 0.1 with
  // extent 0.5 covers 0.1 to 0.6 and becomes 0.9 with -0.5, covering 0.9 down to 0.4.
  if (quad->y_flipped) {
    xform[1] = 1.0f - xform[1];
    xform[3] = -xform[3];
  }
  // Rectangle textures are addressed in texels, so the fractions are scaled last, after the flip
  // that counts on a range of 1: 0.25 of a 200 wide texture becomes 50.
  if (sampler == kSamplerType2DRect) {
    const float width = static_cast<float>(texture_size.width());
    const float height = static_cast<float>(texture_size.height());
    xform = {xform[0] * width, xform[1] * height, xform[2] * width, xform[3] * height};
  }
  batch.uv_xform_data.push_back(xform);
  if (need_clamp) {
    batch.tex_clamp_rect = UVClampRect(
        gfx::RectF(quad->uv_top_left, gfx::SizeF(quad->uv_bottom_right.x() - quad->uv_top_left.x(),
                                                 quad->uv_bottom_right.y() - quad->uv_top_left.y())),
        texture_size, sampler);
  }
  // The shared state's opacity is folded into the corners, so quads of different opacity can share
  // a draw: a corner of 0.5 under 0.8 is stored as 0.4.
  for (float opacity : quad->vertex_opacity) {
    batch.vertex_opacity_data.push_back(opacity * state->opacity);
  }
  gfx::Transform quad_rect_matrix;
  // The matrix covers the visible rectangle, the same part the texture transform was cut to; the
  // full rectangle in just one of them would stretch the image.
  QuadRectTransform(&quad_rect_matrix, state->quad_to_target_transform,
                    gfx::RectF(quad->visible_rect));
  std::array<float, 16>& matrix = batch.matrix_data.emplace_back();
  ToGLMatrix(matrix.data(), current_frame().projection_matrix * quad_rect_matrix);
  AddDrawnRect(quad->visible_rect, state->quad_to_target_transform, &drawn_rects_);

  if (clip_region) {
    gfx::QuadF region;
    if (!GetScaledRegion(quad->rect, clip_region, &region)) {
      region = gfx::QuadF(shared_geometry_quad_.BoundingBox());
    }
    // Half is added to move corners centred on the origin into texture coordinates from 0 to 1:
    // (-0.5, 0.25) gives (0, 0.75).
    const gfx::Vector2dF to_uv(0.5f, 0.5f);
    const gfx::PointF points[4] = {region.p1() + to_uv, region.p2() + to_uv, region.p3() + to_uv,
                                   region.p4() + to_uv};
    const float uvs[8] = {points[0].x(), points[0].y(), points[1].x(), points[1].y(),
                          points[2].x(), points[2].y(), points[3].x(), points[3].y()};
    PrepareGeometry(kClippedBinding);
    clipped_geometry_->InitializeCustomQuadWithUVs(region, uvs);
    FlushTextureQuadCache(kClippedBinding);
  } else if (need_clamp || (advanced_blend && !use_blend_equation_advanced_coherent_) ||
             backdrop.mode != kBlendModeNone) {
    // The clamp rectangle is a single uniform: no later quad may share it. Without coherent
    // advanced blending, a quad over another of the same draw would not see it; a quad that
    // blends in its shader is drawn before the next is planned, which may end its backdrop copy.
    FlushTextureQuadCache(kSharedBinding);
  }
}

// The lock lasts for this call alone; the flush takes its own for the draw.
TextureQuadBatch::Texture GLRenderer::ReadTexture(ResourceId resource_id) {
  DisplayResourceProviderGL::ScopedReadLockGL lock(resource_provider_gl(), resource_id);
  return {lock.size(), SamplerTypeFromTextureTarget(lock.target()),
          TexCoordPrecisionRequired(gl_, &highp_threshold_cache_, settings_->highp_threshold_min,
                                    lock.size())};
}

// Draws the waiting batch and empties it. The binding passed in counts for a batch of one quad;
// several use the vertex stream whatever was passed.
void GLRenderer::FlushTextureQuadCache(BoundGeometry flush_binding) {
  TextureQuadBatch& batch = draw_cache_;
  if (batch.is_empty) return;
  ScopedTimerQuery timer(CompositeTimeTracingEnabled(), gl_, &timer_queries_,
                         "kTextureContentFlush");
  const bool stream = batch.quad_count() > 1;
  PrepareGeometry(stream ? kTextureBatchBinding : flush_binding);
  // Copied before the batch's texture is bound: the copy leaves no texture bound.
  QuadBackdrop backdrop{batch.program_key.blend_mode(), batch.backdrop_rect};
  CopyQuadBackdrop(&backdrop);
  // Another mode composites even an opaque quad with what lies below, as a cross-fade's
  // snapshot adds itself to it.
  SetBlendEnabled(batch.needs_blending || batch.blend_mode != SkBlendMode::kSrcOver);
  ApplyBlendModeUsingBlendFunc(batch.blend_mode);
  DisplayResourceProviderGL::ScopedSamplerGL lock(
      resource_provider_gl(), batch.resource_id,
      batch.nearest_neighbor ? GL_NEAREST : GL_LINEAR);
  ProgramKey key = batch.program_key;
  // Whether the vertex shader reads attributes or uniforms depends on the final number of quads,
  // so it is settled here, on a copy, and plays no part in the join test.
  key.set_has_vertex_quad(stream);
  SetUseProgram(key, lock.color_space(), CurrentRenderPassColorSpace(), batch.is_video_frame, 8,
                batch.resource_id);
  SetShaderRoundedCorner(batch.rounded_corner_bounds, ScreenTransform());
  gl_->BindTexture(lock.target(), lock.texture_id());
  UseQuadBackdrop(backdrop, batch.program_key.has_rounded_corner());

  const Program* program = current_program();
  SetShaderTintColorMatrix();
  if (program->fragment_shader().tex_clamp_rect_location() != -1) {
    gl_->Uniform4f(program->fragment_shader().tex_clamp_rect_location(), batch.tex_clamp_rect[0],
                   batch.tex_clamp_rect[1], batch.tex_clamp_rect[2], batch.tex_clamp_rect[3]);
  }
  if (batch.background_color != SK_ColorTRANSPARENT) {
    const SkColor color = batch.background_color;
    const unsigned alpha = SkColorGetA(color);
    // Premultiplies with a shift in place of a division by 255: red 200 at alpha 127 gives 200 *
    // 128 >> 8 = 100, and alpha 255 leaves it at 200.
    const float values[4] = {
        static_cast<float>((SkColorGetR(color) * (alpha + 1)) >> 8) / 255.0f,
        static_cast<float>((SkColorGetG(color) * (alpha + 1)) >> 8) / 255.0f,
        static_cast<float>((SkColorGetB(color) * (alpha + 1)) >> 8) / 255.0f,
        static_cast<float>(alpha) / 255.0f,
    };
    gl_->Uniform4fv(program->fragment_shader().background_color_location(), 1, values);
  }
  DrawTextureQuadBatch(program);
  RestoreBlendFuncToDefault(batch.blend_mode);
  DeleteQuadBackdrop(&backdrop);

  batch.is_empty = true;
  batch.resource_id = ResourceId();
  // Enqueueing appends and the single draw reads the first entry, so a leftover entry would be
  // drawn in place of the next quad.
  batch.uv_xform_data.clear();
  batch.vertex_opacity_data.clear();
  batch.matrix_data.clear();
  batch.tex_clamp_rect = {0, 0, 0, 0};
  batch.is_video_frame = false;
  batch.backdrop_rect = gfx::Rect();
  // The clipped geometry holds one quad's region; going back to the shared geometry keeps later
  // draws from using it.
  if (flush_binding == kClippedBinding && bound_geometry_ != kSharedBinding) {
    shared_geometry_->PrepareForDraw();
    bound_geometry_ = kSharedBinding;
  }
}

// Needs the geometry and program the flush has set up for the same count: attributes for more than
// one quad, uniforms for one.
void GLRenderer::DrawTextureQuadBatch(const Program* program) {
  TextureQuadBatch& batch = draw_cache_;
  const GLsizei count = static_cast<GLsizei>(batch.quad_count());
  if (count > 1) {
    batch.WriteVertices(QuadVertexRect());
    texture_batch_geometry_->WriteVertices(batch.vertices.data(), batch.vertices.size());
  } else {
    gl_->UniformMatrix4fv(program->vertex_shader().matrix_location(), 1, false,
                          batch.matrix_data.front().data());
    gl_->Uniform4fv(program->vertex_shader().vertex_tex_transform_location(), 1,
                    batch.uv_xform_data.front().data());
    gl_->Uniform1fv(program->vertex_shader().vertex_opacity_location(), 4,
                    batch.vertex_opacity_data.data());
  }
  // Two triangles a quad: 3 quads take 18 indices and count as 6 triangles. The null pointer is
  // offset 0 in the bound index buffer.
  gl_->DrawElements(GL_TRIANGLES, 6 * count, GL_UNSIGNED_SHORT, nullptr);
  num_triangles_drawn_ += 2 * count;
}

}  // namespace loom
