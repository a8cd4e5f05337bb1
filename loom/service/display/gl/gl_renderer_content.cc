// Tile quads, with anti-aliased edges or without, sampling only inside the tile's texels.

#include <algorithm>

#include "loom/service/display/gl/gl_renderer.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/quads/content_draw_quad_base.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {
namespace {

// Keeps an inset rect from closing up when half a texel would reach its middle. A tile 1 texel
// wide is inset by 0.5 - 1/1024 on each side, which leaves a width of 1/512; DrawContentQuadAA
// divides by such a width, so it must not become zero.
constexpr float kContentAntiAliasingEpsilon = 1.0f / 1024.0f;

}  // namespace

void GLRenderer::DrawTileQuad(const TileDrawQuad* quad, const gfx::QuadF* clip_region) {
  DrawContentQuad(quad, quad->resource_id(), clip_region);
}

// Chooses between the anti-aliased and the plain path. The corners are mapped to device space only
// once the settings, the quad and IsEdge all allow anti-aliasing, and ShouldAntialiasQuad then
// decides from the mapped shape.
void GLRenderer::DrawContentQuad(const ContentDrawQuadBase* quad, ResourceId resource_id,
                                 const gfx::QuadF* clip_region) {
  const gfx::Transform device_transform = DeviceTransform(quad);
  if (!settings_->allow_antialiasing || quad->force_anti_aliasing_off || !IsEdge(quad)) {
    DrawContentQuadNoAA(quad, resource_id, clip_region);
  } else {
    bool clipped = false;
    const gfx::QuadF aa_quad = cc::MathUtil::MapQuad(
        device_transform, gfx::QuadF(gfx::RectF(quad->shared_quad_state->visible_quad_layer_rect)),
        &clipped);
    if (ShouldAntialiasQuad(aa_quad, clipped, false)) {
      DrawContentQuadAA(quad, resource_id, device_transform, aa_quad, clip_region);
    } else {
      DrawContentQuadNoAA(quad, resource_id, clip_region);
    }
  }
  // Both paths end here. The rect is recorded after the draw, so this call has not yet added the
  // quad to drawn_rects_ while the quad itself is being drawn.
  AddDrawnRect(quad->visible_rect, quad->shared_quad_state->quad_to_target_transform,
               &drawn_rects_);
}

// Draws the tile with softened edges. Texture coordinates go through two steps: the vertex
// transform expresses a position relative to clamp_geom_rect, and the fragment transform carries
// the matching rect of texels, clamp_tex_rect. The two rects must be inset by corresponding
// amounts or the image shifts.
void GLRenderer::DrawContentQuadAA(const ContentDrawQuadBase* quad, ResourceId resource_id,
                                   const gfx::Transform& device_transform,
                                   const gfx::QuadF& aa_quad, const gfx::QuadF* clip_region) {
  // Leaves before the backdrop is planned or copied, so there is nothing to release on this path.
  if (!device_transform.IsInvertible()) return;
  ScopedTimerQuery timer(CompositeTimeTracingEnabled(), gl_, &timer_queries_, "kTiledContentAA");
  const SharedQuadState* state = quad->shared_quad_state;
  // Copied before the tile's texture is bound: the copy leaves no texture bound.
  QuadBackdrop backdrop = PlanQuadBackdrop(quad, /*anti_aliased=*/true);
  CopyQuadBackdrop(&backdrop);

  const gfx::Rect& tile_rect = quad->visible_rect;
  // Cuts the texture rect down to the visible part of the quad. If the quad is 100 wide with 200
  // texels and only its left 50 are visible, the result covers texels 0 to 100.
  const gfx::RectF tex_coord_rect = cc::MathUtil::ScaleRectProportional(
      quad->tex_coord_rect, gfx::RectF(quad->rect), gfx::RectF(quad->visible_rect));
  // Layer units per texel, taken from the whole quad rather than its visible part: a quad 128 wide
  // showing 256 texels gives 0.5.
  const float tex_to_geom_x = quad->rect.width() / quad->tex_coord_rect.width();
  const float tex_to_geom_y = quad->rect.height() / quad->tex_coord_rect.height();

  // Linear filtering half a texel inside the edge reads no texel beyond it, hence the 0.5. The
  // second bound takes over for rects about one texel wide or less.
  const float tex_clamp_x =
      std::min(0.5f, 0.5f * tex_coord_rect.width() - kContentAntiAliasingEpsilon);
  const float tex_clamp_y =
      std::min(0.5f, 0.5f * tex_coord_rect.height() - kContentAntiAliasingEpsilon);
  // The same inset in layer units: half a texel at 2 units per texel is 1 unit. It is bounded
  // again by the tile's own size, so that clamp_geom_rect keeps a positive width and height.
  const float geom_clamp_x =
      std::min(tex_clamp_x * tex_to_geom_x, 0.5f * tile_rect.width() - kContentAntiAliasingEpsilon);
  const float geom_clamp_y = std::min(tex_clamp_y * tex_to_geom_y,
                                      0.5f * tile_rect.height() - kContentAntiAliasingEpsilon);
  gfx::RectF clamp_geom_rect(tile_rect);
  clamp_geom_rect.Inset(gfx::InsetsF::VH(geom_clamp_y, geom_clamp_x));
  gfx::RectF clamp_tex_rect(tex_coord_rect);
  clamp_tex_rect.Inset(gfx::InsetsF::VH(tex_clamp_y, tex_clamp_x));

  const TexCoordPrecision precision = TexCoordPrecisionRequired(
      gl_, &highp_threshold_cache_, settings_->highp_threshold_min, quad->texture_size);
  gfx::QuadF local_quad{gfx::RectF(tile_rect)};
  // Eight edge equations of three floats each, uploaded below as eight vec3 uniforms; the count
  // there must match this size.
  float edge[24];
  SetupQuadForClippingAndAntialiasing(device_transform, quad, &aa_quad, clip_region, &local_quad,
                                      edge);

  // Held until the function returns, so the resource stays locked through the draw.
  DisplayResourceProviderGL::ScopedSamplerGL lock(resource_provider_gl(), resource_id,
                                                  quad->nearest_neighbor ? GL_NEAREST : GL_LINEAR);
  const SamplerType sampler = SamplerTypeFromTextureTarget(lock.target());
  float fragment_tex_transform[4] = {clamp_tex_rect.x(), clamp_tex_rect.y(),
                                     clamp_tex_rect.width(), clamp_tex_rect.height()};
  // Rectangle textures are addressed in texels, the other targets in fractions of the texture, so
  // only the latter are divided by its size.
  if (sampler != kSamplerType2DRect) {
    const float width = static_cast<float>(quad->texture_size.width());
    const float height = static_cast<float>(quad->texture_size.height());
    fragment_tex_transform[0] /= width;
    fragment_tex_transform[1] /= height;
    fragment_tex_transform[2] /= width;
    fragment_tex_transform[3] /= height;
  }
  // Maps fractions of tile_rect so that clamp_geom_rect spans 0 to 1. For a tile 100 wide at x = 0
  // with an inset of 0.5, the offset is -0.5/99 and the scale 100/99, so the fraction 0.005 maps
  // to 0 and 0.995 to 1.
  const float vertex_tex_transform[4] = {
      -clamp_geom_rect.x() / clamp_geom_rect.width(),
      -clamp_geom_rect.y() / clamp_geom_rect.height(),
      tile_rect.width() / clamp_geom_rect.width(),
      tile_rect.height() / clamp_geom_rect.height(),
  };

  // The opaque and clamp arguments are both false here: softened edges need their alpha, and the
  // limits on sampling come from the fragment transform instead of a clamp rect.
  ProgramKey key =
      ProgramKey::Tile(precision, sampler, kUseAA,
                       quad->is_premultiplied ? kPremultipliedAlpha : kNonPremultipliedAlpha, false,
                       false, tint_gl_composited_content_, ShouldApplyRoundedCorner(quad));
  key.set_has_advanced_blend_equation(UsesAdvancedBlendEquation(state->blend_mode));
  key.set_shader_blend_mode(backdrop.mode);
  // The uniforms set below apply to the program in use, so this has to come before them.
  SetUseProgram(key, lock.color_space(), CurrentRenderPassColorSpace(), false, 8, resource_id);
  SetShaderTintColorMatrix();
  const Program* program = current_program();
  gl_->Uniform3fv(program->vertex_shader().edge_location(), 8, edge);
  gl_->Uniform4f(program->vertex_shader().vertex_tex_transform_location(),
                 vertex_tex_transform[0], vertex_tex_transform[1], vertex_tex_transform[2],
                 vertex_tex_transform[3]);
  gl_->Uniform4f(program->fragment_shader().fragment_tex_transform_location(),
                 fragment_tex_transform[0], fragment_tex_transform[1], fragment_tex_transform[2],
                 fragment_tex_transform[3]);
  // Blending is on even for an opaque tile, because pixels along a softened edge are only partly
  // covered.
  SetBlendEnabled(true);
  SetShaderOpacity(state->opacity);
  SetShaderRoundedCornerIfNeeded(quad);
  ApplyBlendModeUsingBlendFunc(state->blend_mode);
  UseQuadBackdrop(backdrop, ShouldApplyRoundedCorner(quad));
  DrawQuadGeometryWithAA(quad, &local_quad, tile_rect);
  RestoreBlendFuncToDefault(state->blend_mode);
  // The backdrop has to last until the draw has been issued.
  DeleteQuadBackdrop(&backdrop);
}

// Draws the tile with hard edges, sampling the nearest texel where texels match pixels. It clamps
// the texture coordinates only where linear filtering could reach unused texels at the right or
// bottom of the layer.
void GLRenderer::DrawContentQuadNoAA(const ContentDrawQuadBase* quad, ResourceId resource_id,
                                     const gfx::QuadF* clip_region) {
  const SharedQuadState* state = quad->shared_quad_state;
  gfx::RectF tex_coord_rect = cc::MathUtil::ScaleRectProportional(
      quad->tex_coord_rect, gfx::RectF(quad->rect), gfx::RectF(quad->visible_rect));
  const float tex_to_geom_x = quad->rect.width() / quad->tex_coord_rect.width();
  const float tex_to_geom_y = quad->rect.height() / quad->tex_coord_rect.height();
  ScopedTimerQuery timer(CompositeTimeTracingEnabled(), gl_, &timer_queries_, "kTiledContent");
  QuadBackdrop backdrop = PlanQuadBackdrop(quad, /*anti_aliased=*/false);
  CopyQuadBackdrop(&backdrop);

  // Texels that land one to one on whole pixels need no filtering.
  const bool scaled = tex_to_geom_x != 1.0f || tex_to_geom_y != 1.0f;
  GLenum filter = GL_NEAREST;
  if (scaled || !state->quad_to_target_transform.IsIdentityOrIntegerTranslation()) {
    filter = quad->nearest_neighbor ? GL_NEAREST : GL_LINEAR;
  }
  DisplayResourceProviderGL::ScopedSamplerGL lock(resource_provider_gl(), resource_id, filter);
  const SamplerType sampler = SamplerTypeFromTextureTarget(lock.target());

  const gfx::Rect& layer = state->quad_layer_rect;
  const float texture_width = static_cast<float>(quad->texture_size.width());
  const float texture_height = static_cast<float>(quad->texture_size.height());
  // A tile that ends at the layer's right edge may use only part of its texture. Other tiles count
  // as filled, as does one whose coordinates reach the texture's end. The comparison is in texels,
  // so it must come before the scaling below.
  const bool fills_right =
      quad->rect.right() != layer.right() || tex_coord_rect.right() == texture_width;
  const bool fills_bottom =
      quad->rect.bottom() != layer.bottom() || tex_coord_rect.bottom() == texture_height;
  // With 100 of 256 texels in use, the limit is 99.5, or about 0.389 once normalized, so filtering
  // does not mix in texel 100.
  float clamp_width = fills_right ? texture_width : quad->tex_coord_rect.right() - 0.5f;
  float clamp_height = fills_bottom ? texture_height : quad->tex_coord_rect.bottom() - 0.5f;
  if (sampler != kSamplerType2DRect) {
    tex_coord_rect.Scale(1.0f / texture_width, 1.0f / texture_height);
    clamp_width /= texture_width;
    clamp_height /= texture_height;
  }
  // Nearest sampling does not mix neighbouring texels, so only linear filtering needs the clamp.
  const bool has_clamp = filter == GL_LINEAR && !(fills_right && fills_bottom);

  const TexCoordPrecision precision = TexCoordPrecisionRequired(
      gl_, &highp_threshold_cache_, settings_->highp_threshold_min, quad->texture_size);
  // A tile blended in its shader is never opaque: the blend writes the destination.
  const bool opaque = !ShouldDrawWithBlending(quad) && backdrop.mode == kBlendModeNone;
  ProgramKey key =
      ProgramKey::Tile(precision, sampler, kNoAA,
                       quad->is_premultiplied ? kPremultipliedAlpha : kNonPremultipliedAlpha,
                       opaque, has_clamp, tint_gl_composited_content_,
                       ShouldApplyRoundedCorner(quad));
  key.set_has_advanced_blend_equation(UsesAdvancedBlendEquation(state->blend_mode));
  key.set_shader_blend_mode(backdrop.mode);
  SetUseProgram(key, lock.color_space(), CurrentRenderPassColorSpace(), false, 8, resource_id);
  SetShaderTintColorMatrix();
  const Program* program = current_program();
  if (has_clamp) {
    // The lower limits are 0, so only the right and bottom are held back.
    gl_->Uniform4f(program->fragment_shader().tex_clamp_rect_location(), 0, 0, clamp_width,
                   clamp_height);
  }
  gl_->Uniform4f(program->vertex_shader().vertex_tex_transform_location(), tex_coord_rect.x(),
                 tex_coord_rect.y(), tex_coord_rect.width(), tex_coord_rect.height());
  SetBlendEnabled(ShouldDrawWithBlending(quad));
  ApplyBlendModeUsingBlendFunc(state->blend_mode);
  UseQuadBackdrop(backdrop, ShouldApplyRoundedCorner(quad));
  SetShaderOpacity(state->opacity);
  SetShaderRoundedCornerIfNeeded(quad);

  gfx::QuadF points;
  if (clip_region) {
    const gfx::RectF visible(quad->visible_rect);
    // Starts from p4 to give the corner order of the unclipped branch: bottom left, top left, top
    // right, bottom right.
    const gfx::PointF ordered[4] = {clip_region->p4(), clip_region->p1(), clip_region->p2(),
                                    clip_region->p3()};
    float uvs[8];
    for (int i = 0; i < 4; ++i) {
      // Each corner as a fraction of the visible rect, which the vertex transform then turns into
      // texture coordinates. With the rect at x = 10 and 20 wide, a corner at 15 gives 0.25.
      uvs[i * 2] = (ordered[i].x() - visible.x()) / visible.width();
      uvs[i * 2 + 1] = (ordered[i].y() - visible.y()) / visible.height();
    }
    PrepareGeometry(kClippedBinding);
    clipped_geometry_->InitializeCustomQuadWithUVs(gfx::QuadF(visible), uvs);
    points = gfx::QuadF(ordered[0], ordered[1], ordered[2], ordered[3]);
  } else {
    PrepareGeometry(kSharedBinding);
    const gfx::RectF visible(quad->visible_rect);
    points = gfx::QuadF(visible.bottom_left(), visible.origin(), visible.top_right(),
                        visible.bottom_right());
  }
  SetShaderQuadF(points);
  SetShaderMatrix(current_frame().projection_matrix * state->quad_to_target_transform);
  // Six indices make the two triangles counted below; the null pointer is an offset of zero into
  // the bound index buffer.
  gl_->DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  num_triangles_drawn_ += 2;
  RestoreBlendFuncToDefault(state->blend_mode);
  DeleteQuadBackdrop(&backdrop);
}

}  // namespace loom
