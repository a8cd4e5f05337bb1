// Quad dispatch and the helpers every quad drawer of the GL renderer shares: blend state,
// uniforms, geometry draws and the record of drawn rectangles.

#include <cmath>

#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/output/output_surface.h"
#include "platform/cc/base/debug_colors.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/debug_border_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/stream_video_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {
namespace {

// The target of the timer queries. GL allows one active query per target, so scopes that use it
// must not nest.
constexpr GLenum kTimeElapsed = 0x88BF;

struct BlendFunc {
  GLenum source;
  GLenum destination;
};

// The blend functions that composite premultiplied colours by the Porter-Duff modes, and
// kModulate and kScreen, from kClear to kScreen; kSrcOver is the default state.
constexpr BlendFunc kBlendFuncFor[] = {
    {GL_ZERO, GL_ZERO},                                // kClear
    {GL_ONE, GL_ZERO},                                 // kSrc
    {GL_ZERO, GL_ONE},                                 // kDst
    {GL_ONE, GL_ONE_MINUS_SRC_ALPHA},                  // kSrcOver
    {GL_ONE_MINUS_DST_ALPHA, GL_ONE},                  // kDstOver
    {GL_DST_ALPHA, GL_ZERO},                           // kSrcIn
    {GL_ZERO, GL_SRC_ALPHA},                           // kDstIn
    {GL_ONE_MINUS_DST_ALPHA, GL_ZERO},                 // kSrcOut
    {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA},                 // kDstOut
    {GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA},            // kSrcATop
    {GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA},            // kDstATop
    {GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA},  // kXor
    {GL_ONE, GL_ONE},                                  // kPlus
    {GL_ZERO, GL_SRC_COLOR},                           // kModulate
    {GL_ONE_MINUS_DST_COLOR, GL_ONE},                  // kScreen
};

// The separable and non-separable modes, from kOverlay to kLuminosity, as the advanced blend
// equations that composite them.
constexpr GLenum kAdvancedBlendEquationFor[] = {
    GL_OVERLAY_KHR,   GL_DARKEN_KHR,         GL_LIGHTEN_KHR,   GL_COLORDODGE_KHR,
    GL_COLORBURN_KHR, GL_HARDLIGHT_KHR,      GL_SOFTLIGHT_KHR, GL_DIFFERENCE_KHR,
    GL_EXCLUSION_KHR, GL_MULTIPLY_KHR,       GL_HSL_HUE_KHR,   GL_HSL_SATURATION_KHR,
    GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR,
};

// `bounds` in the window's pixels, where the shader finds them: a flipped target's negative
// scale turns the rectangle over, so its size is scaled by the magnitude (a negative size would
// lose it and its radii) and each corner's radius goes to the corner where its pixels land.
gfx::RRectF RoundedCornerBoundsInWindow(const gfx::RRectF& bounds,
                                        const gfx::Transform& screen_transform) {
  using Corner = gfx::RRectF::Corner;
  // The diagonal and the translation alone are used, so the transform must scale and move without
  // turning. With y scale -1 and offset 100, a layer from 10 to 30 keeps its height of 20, and its
  // bottom edge gives the new top: 30 * -1 + 100 = 70.
  const float x_scale = screen_transform.rc(0, 0);
  const float y_scale = screen_transform.rc(1, 1);
  const bool x_flipped = x_scale < 0;
  const bool y_flipped = y_scale < 0;
  const gfx::RectF& layer = bounds.rect();
  const gfx::Vector2dF offset = screen_transform.To2dTranslation();
  const gfx::RectF rect((x_flipped ? layer.right() : layer.x()) * x_scale + offset.x(),
                        (y_flipped ? layer.bottom() : layer.y()) * y_scale + offset.y(),
                        layer.width() * std::abs(x_scale), layer.height() * std::abs(y_scale));
  // The arguments name a corner in the window, and the lookup finds the layer corner that lands
  // there. With y flipped, the window's upper left takes the layer's lower left: upper equals
  // y_flipped, which picks the lower pair, and left differs from x_flipped, which picks the left
  // one.
  const auto radii = [&](bool left, bool upper) {
    const Corner corner = upper != y_flipped
                              ? (left != x_flipped ? Corner::kUpperLeft : Corner::kUpperRight)
                              : (left != x_flipped ? Corner::kLowerLeft : Corner::kLowerRight);
    const gfx::Vector2dF r = bounds.GetCornerRadii(corner);
    return gfx::Vector2dF(r.x() * std::abs(x_scale), r.y() * std::abs(y_scale));
  };
  return gfx::RRectF(rect, radii(true, true), radii(false, true), radii(false, false),
                     radii(true, false));
}

// Doubles as the bounds check for kBlendFuncFor, which is indexed by the mode's own value, so the
// table must keep the enum's order.
bool HasBlendFunc(SkBlendMode mode) {
  return mode >= SkBlendMode::kClear && mode <= SkBlendMode::kScreen;
}

bool HasAdvancedBlendEquation(SkBlendMode mode) {
  return mode >= SkBlendMode::kOverlay && mode <= SkBlendMode::kLuminosity;
}

}  // namespace

// Times the GL work issued during its lifetime. With tracing off gl_ stays null, and neither
// constructor nor destructor touches GL. The query goes onto the queue under its name, so it
// outlives this scope.
GLRenderer::ScopedTimerQuery::ScopedTimerQuery(bool tracing_enabled,
                                               gpu::gles2::GLES2Interface* gl,
                                               base::circular_deque<TimerQuery>* queries,
                                               std::string_view name)
    : gl_(tracing_enabled ? gl : nullptr) {
  if (!gl_) return;
  GLuint query = 0;
  gl_->GenQueriesEXT(1, &query);
  gl_->BeginQueryEXT(kTimeElapsed, query);
  queries->push_back(TimerQuery{query, std::string(name)});
}

GLRenderer::ScopedTimerQuery::~ScopedTimerQuery() {
  if (gl_) gl_->EndQueryEXT(kTimeElapsed);
}

// Draws or queues one quad while keeping quads in order across the two batches. A texture quad
// first flushes the waiting solid colours, a solid colour first flushes the waiting textures, and
// other materials flush both, so a later quad does not slip under an earlier one.
void GLRenderer::DoDrawQuad(const DrawQuad* quad, const gfx::QuadF* clip_region) {
  // A render pass quad does not issue the clear here, so it can still be pending when
  // DrawRenderPassQuad runs.
  if (quad->material != DrawQuad::Material::kAggregatedRenderPass) IssuePendingClear();
  // Set before the drawer runs, since DrawsOntoClearPixels compares these pixels with what earlier
  // quads drew.
  quad_pixels_ = PixelsChangedBy(quad);
  if (quad->material == DrawQuad::Material::kTextureContent) {
    FlushSolidColorBatch();
    EnqueueTextureQuad(TextureDrawQuad::MaterialCast(quad), clip_region);
    // Recorded although the quad may still be waiting in the batch: later quads land on top of it,
    // so they must count its pixels as drawn.
    RecordDrawnPixels(quad);
    return;
  }
  FlushTextureQuadCache(kSharedBinding);
  if (quad->material != DrawQuad::Material::kSolidColor) FlushSolidColorBatch();
  switch (quad->material) {
    case DrawQuad::Material::kDebugBorder:
      DrawDebugBorderQuad(DebugBorderDrawQuad::MaterialCast(quad));
      break;
    case DrawQuad::Material::kSolidColor:
      DrawSolidColorQuad(SolidColorDrawQuad::MaterialCast(quad), clip_region);
      break;
    case DrawQuad::Material::kStreamVideoContent:
      DrawStreamVideoQuad(StreamVideoDrawQuad::MaterialCast(quad), clip_region);
      break;
    case DrawQuad::Material::kTiledContent:
      DrawTileQuad(TileDrawQuad::MaterialCast(quad), clip_region);
      break;
    case DrawQuad::Material::kYuvVideoContent:
      DrawYUVVideoQuad(YUVVideoDrawQuad::MaterialCast(quad), clip_region);
      break;
    case DrawQuad::Material::kAggregatedRenderPass:
      DrawRenderPassQuad(AggregatedRenderPassDrawQuad::MaterialCast(quad), clip_region);
      break;
    case DrawQuad::Material::kInvalid:
    case DrawQuad::Material::kPictureContent:
    case DrawQuad::Material::kCompositorRenderPass:
    case DrawQuad::Material::kSharedElement:
    case DrawQuad::Material::kSurfaceContent:
    case DrawQuad::Material::kTextureContent:
    case DrawQuad::Material::kVideoHole:
      break;
  }
  // This follows the drawer because a quad whose own pixels were already recorded would not find
  // them clear.
  RecordDrawnPixels(quad);
}

void GLRenderer::RecordDrawnPixels(const DrawQuad* quad) {
  // A filtered pass draws beyond its quad: what it changes is not worth bounding.
  if (quad->material == DrawQuad::Material::kAggregatedRenderPass) {
    const AggregatedRenderPassId id =
        AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id;
    if (FiltersForPass(id) || BackdropFiltersForPass(id)) {
      drawn_area_.Reset(/*cleared=*/false);
      return;
    }
  }
  drawn_area_.Add(quad_pixels_);
}

// Bounds the target pixels a quad can change. The result may be too large but must not be too
// small, or DrawsOntoClearPixels could report clear pixels where something was drawn.
gfx::Rect GLRenderer::PixelsChangedBy(const DrawQuad* quad) {
  const gfx::Transform& transform = quad->shared_quad_state->quad_to_target_transform;
  const gfx::Rect& visible = quad->visible_rect;
  gfx::RectF rect(visible);
  if (transform.IsIdentityOrTranslation()) {
    const gfx::Vector2dF offset = transform.To2dTranslation();
    // A whole-pixel move lands on pixel boundaries: the rounding below would give the same rect.
    if (MapsOntoWholePixels(transform, visible)) {
      return visible + gfx::Vector2d(static_cast<int>(offset.x()), static_cast<int>(offset.y()));
    }
    rect.Offset(offset);
  } else {
    rect = cc::MathUtil::MapClippedRect(transform, rect);
  }
  // A quad from 0.5 to 10.5 is enclosed by 0 to 11, which differs from it and so grows to -1 to
  // 12. One from 2 to 10 already lies on pixel boundaries and stays as it is, if the transform
  // keeps it aligned to the axes.
  gfx::Rect pixels = gfx::ToEnclosingRect(rect);
  // An anti-aliased edge reaches half a pixel past the quad; one on a pixel boundary changes
  // nothing beyond it.
  if (gfx::RectF(pixels) != rect || !transform.Preserves2dAxisAlignment()) pixels.Outset(1);
  return pixels;
}

// Over transparent pixels the default blend gives source + 0 * (1 - alpha), the source itself.
// Other modes can treat an empty destination differently, so they get false. The quad must be the
// one DoDrawQuad is handling, as quad_pixels_ belongs to it.
bool GLRenderer::DrawsOntoClearPixels(const DrawQuad* quad) const {
  DCHECK_EQ(quad_pixels_, PixelsChangedBy(quad));
  return quad->shared_quad_state->blend_mode == SkBlendMode::kSrcOver &&
         !drawn_area_.Touches(quad_pixels_);
}

// Binds the geometry a draw needs, or does nothing when it is already bound. The old batch is
// unbound while bound_geometry_ still names it, so the record has to change last.
void GLRenderer::PrepareGeometry(BoundGeometry binding) {
  if (binding == bound_geometry_) return;
  UnbindBatchGeometry();
  if (binding == kSharedBinding) shared_geometry_->PrepareForDraw();
  if (binding == kClippedBinding) clipped_geometry_->PrepareForDraw();
  if (binding == kSolidColorBatchBinding) solid_color_batch_geometry_->PrepareForDraw();
  if (binding == kTextureBatchBinding) texture_batch_geometry_->PrepareForDraw();
  bound_geometry_ = binding;
}

void GLRenderer::UnbindBatchGeometry() {
  if (bound_geometry_ == kSolidColorBatchBinding) solid_color_batch_geometry_->Unbind();
  if (bound_geometry_ == kTextureBatchBinding) texture_batch_geometry_->Unbind();
}

void GLRenderer::SetUseProgram(const ProgramKey& key, const gfx::ColorSpace& source,
                               const gfx::ColorSpace& destination, bool adjust_source_white_level,
                               int source_bit_depth, ResourceId source_resource) {
  ProgramCache::FrameState frame;
  frame.sdr_white_level = current_frame().display_color_spaces.GetSDRMaxLuminanceNits();
  frame.is_root_render_pass =
      current_frame().current_render_pass == current_frame().root_render_pass;
  frame.output_color_matrix = output_surface_->color_matrix();
  frame.window_space_viewport = current_window_space_viewport();
  program_cache_.SetUseProgram(key, source, destination, adjust_source_white_level, frame,
                               source_bit_depth, source_resource);
}

// An opaque quad still needs blending when opacity thins it, when its mode combines it with the
// destination, or when rounded corners cut pixels away from it.
bool GLRenderer::ShouldDrawWithBlending(const DrawQuad* quad) const {
  const SharedQuadState* state = quad->shared_quad_state;
  return quad->needs_blending || state->opacity < 1.0f ||
         state->blend_mode != SkBlendMode::kSrcOver ||
         state->mask_filter_info.rounded_corner_bounds().GetType() != gfx::RRectF::Type::kEmpty;
}

// Compares whole rects in layer coordinates, not the visible parts. In a layer of 256 by 256, a 64
// by 64 tile at 0,64 shares the left edge and counts, while one at 64,64 touches no side.
bool GLRenderer::IsEdge(const DrawQuad* quad) {
  const gfx::Rect& layer = quad->shared_quad_state->quad_layer_rect;
  const gfx::Rect& rect = quad->rect;
  return rect.x() == layer.x() || rect.y() == layer.y() || rect.right() == layer.right() ||
         rect.bottom() == layer.bottom();
}

// A default SkM44 is the identity, so this is true just for the root pass under a matrix that
// changes something.
bool GLRenderer::HasOutputColorMatrix() const {
  return current_frame().current_render_pass == current_frame().root_render_pass &&
         output_surface_->color_matrix() != SkM44();
}

// The right-hand matrix applies first: the projection takes target coordinates to normalized ones,
// and the window matrix takes those to window pixels.
gfx::Transform GLRenderer::ScreenTransform() const {
  return current_frame().window_matrix * current_frame().projection_matrix;
}

// static
gfx::Transform GLRenderer::ConcatTransforms(const gfx::Transform& outer,
                                            const gfx::Transform& inner) {
  return inner.IsIdentity() ? outer : outer * inner;
}

gfx::Transform GLRenderer::DeviceTransform(const DrawQuad* quad) const {
  gfx::Transform device_transform =
      ConcatTransforms(ScreenTransform(), quad->shared_quad_state->quad_to_target_transform);
  // The window is flat, so depth is dropped and what remains maps the quad's x and y.
  device_transform.FlattenTo2d();
  return device_transform;
}

// blend_shadow_ mirrors GL_BLEND to save repeated GL calls. Code that toggled GL_BLEND directly
// would leave the mirror stale, and a call needed here could then be skipped.
void GLRenderer::SetBlendEnabled(bool enabled) {
  if (enabled == blend_shadow_) return;
  if (enabled) {
    gl_->Enable(GL_BLEND);
  } else {
    gl_->Disable(GL_BLEND);
  }
  blend_shadow_ = enabled;
}

// The shaders blend only the separable and non-separable modes; every Porter-Duff mode is
// composited here, or it would overwrite the destination. Render passes blend the other modes
// in their shaders against a copy of the backdrop; the other quads by advanced blend equations,
// with programs that declare them (`UsesAdvancedBlendEquation`).
bool GLRenderer::CanApplyBlendModeUsingBlendFunc(SkBlendMode blend_mode) const {
  return HasBlendFunc(blend_mode);
}

bool GLRenderer::UsesAdvancedBlendEquation(SkBlendMode blend_mode) const {
  return use_blend_equation_advanced_ && HasAdvancedBlendEquation(blend_mode);
}

// Sets either a blend equation or a pair of factors for one mode. Undo it with
// RestoreBlendFuncToDefault and the same mode, or later draws that count on the default state
// would blend wrongly.
void GLRenderer::ApplyBlendModeUsingBlendFunc(SkBlendMode blend_mode) {
  if (UsesAdvancedBlendEquation(blend_mode)) {
    // Without coherence a draw may read what the one before it has not finished writing.
    if (!use_blend_equation_advanced_coherent_) gl_->BlendBarrierKHR();
    // kOverlay gives index 0 and kLuminosity index 13, the last entry.
    gl_->BlendEquation(kAdvancedBlendEquationFor[static_cast<int>(blend_mode) -
                                                 static_cast<int>(SkBlendMode::kOverlay)]);
    return;
  }
  // The factors of kSrcOver are already the default state. A mode without an entry in the table
  // leaves them in place.
  if (blend_mode == SkBlendMode::kSrcOver || !HasBlendFunc(blend_mode)) return;
  const BlendFunc& func = kBlendFuncFor[static_cast<int>(blend_mode)];
  gl_->BlendFunc(func.source, func.destination);
}

// The mode must be the one that was applied, because it decides what is put back: the equation for
// an advanced mode, the factors for the others.
void GLRenderer::RestoreBlendFuncToDefault(SkBlendMode blend_mode) {
  if (UsesAdvancedBlendEquation(blend_mode)) {
    gl_->BlendEquation(GL_FUNC_ADD);
    return;
  }
  if (blend_mode == SkBlendMode::kSrcOver || !HasBlendFunc(blend_mode)) return;
  gl_->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void GLRenderer::ToGLMatrix(float gl_matrix[16], const gfx::Transform& transform) {
  transform.GetColMajorF(gl_matrix);
}

// Like the other uniform setters here, this does nothing when there is no program or its shader
// lacks the uniform (location -1), so a drawer need not know which uniforms a program has.
// Uniforms belong to a program, so the right one must be current first.
void GLRenderer::SetShaderMatrix(const gfx::Transform& transform) {
  const Program* program = current_program();
  if (!program || program->vertex_shader().matrix_location() == -1) return;
  float gl_matrix[16];
  ToGLMatrix(gl_matrix, transform);
  gl_->UniformMatrix4fv(program->vertex_shader().matrix_location(), 1, false, gl_matrix);
}

void GLRenderer::SetShaderColor(SkColor color, float opacity) {
  const Program* program = current_program();
  if (!program || program->fragment_shader().color_location() == -1) return;
  const unsigned alpha = SkColorGetA(color);
  const float scale = opacity / 255.0f;
  // Colours are premultiplied, as the blend factors expect. Multiplying by alpha + 1 and shifting
  // by 8 stands in for dividing by 255: alpha 255 keeps a channel exact and alpha 0 gives 0. Red
  // 200 at alpha 128 becomes 200 * 129 >> 8 = 100, which an opacity of 0.5 then scales to about
  // 0.196.
  const float values[4] = {
      static_cast<float>((SkColorGetR(color) * (alpha + 1)) >> 8) * scale,
      static_cast<float>((SkColorGetG(color) * (alpha + 1)) >> 8) * scale,
      static_cast<float>((SkColorGetB(color) * (alpha + 1)) >> 8) * scale,
      static_cast<float>(alpha) * scale,
  };
  gl_->Uniform4fv(program->fragment_shader().color_location(), 1, values);
}

void GLRenderer::SetShaderOpacity(float opacity) {
  const Program* program = current_program();
  if (!program || program->fragment_shader().alpha_location() == -1) return;
  gl_->Uniform1f(program->fragment_shader().alpha_location(), opacity);
}

void GLRenderer::SetShaderQuadF(const gfx::QuadF& quad) {
  const Program* program = current_program();
  if (!program || program->vertex_shader().quad_location() == -1) return;
  const float points[8] = {quad.p1().x(), quad.p1().y(), quad.p2().x(), quad.p2().y(),
                           quad.p3().x(), quad.p3().y(), quad.p4().x(), quad.p4().y()};
  gl_->Uniform2fv(program->vertex_shader().quad_location(), 4, points);
}

void GLRenderer::SetShaderRoundedCorner(const gfx::RRectF& bounds,
                                        const gfx::Transform& screen_transform) {
  const Program* program = current_program();
  if (!program || program->fragment_shader().rounded_corner_rect_location() == -1) return;
  const gfx::RRectF device_bounds = RoundedCornerBoundsInWindow(bounds, screen_transform);
  const gfx::RectF& rect = device_bounds.rect();
  gl_->Uniform4f(program->fragment_shader().rounded_corner_rect_location(), rect.x(), rect.y(),
                 rect.width(), rect.height());
  // One number per corner goes in, clockwise from the upper left. It is the x radius, so a
  // differing y radius does not reach the shader.
  gl_->Uniform4f(program->fragment_shader().rounded_corner_radius_location(),
                 device_bounds.GetCornerRadii(gfx::RRectF::Corner::kUpperLeft).x(),
                 device_bounds.GetCornerRadii(gfx::RRectF::Corner::kUpperRight).x(),
                 device_bounds.GetCornerRadii(gfx::RRectF::Corner::kLowerRight).x(),
                 device_bounds.GetCornerRadii(gfx::RRectF::Corner::kLowerLeft).x());
}

void GLRenderer::SetShaderRoundedCornerIfNeeded(const DrawQuad* quad) {
  const Program* program = current_program();
  if (!program || program->fragment_shader().rounded_corner_rect_location() == -1) return;
  // The bounds pass through ScreenTransform without the quad's own transform, so they must be in
  // the target's space. Empty bounds are uploaded too, which replaces those an earlier quad left
  // in the program.
  SetShaderRoundedCorner(quad->shared_quad_state->mask_filter_info.rounded_corner_bounds(),
                         ScreenTransform());
}

void GLRenderer::SetShaderTintColorMatrix() {
  const Program* program = current_program();
  if (!program || program->fragment_shader().tint_color_matrix_location() == -1) return;
  gl_->UniformMatrix4fv(program->fragment_shader().tint_color_matrix_location(), 1, false,
                        cc::DebugColors::TintCompositedContentColorTransformMatrix());
}

void GLRenderer::DrawQuadGeometry(const gfx::Transform& projection,
                                  const gfx::Transform& draw_transform,
                                  const gfx::RectF& quad_rect) {
  PrepareGeometry(kSharedBinding);
  gfx::Transform quad_rect_matrix;
  QuadRectTransform(&quad_rect_matrix, draw_transform, quad_rect);
  SetShaderMatrix(projection * quad_rect_matrix);
  // Six indices make two triangles. The null pointer means offset 0 in the bound index buffer.
  gl_->DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  num_triangles_drawn_ += 2;
}

void GLRenderer::DrawQuadGeometryClippedByQuadF(const gfx::Transform& draw_transform,
                                                const gfx::RectF& quad_rect,
                                                const gfx::QuadF& clipping_region_quad,
                                                const float uvs[8]) {
  // The clipped geometry is filled anew for each draw, so nothing of the previous quad's shape
  // carries over. When given, uvs holds a u and v pair for each of the four corners.
  PrepareGeometry(kClippedBinding);
  if (uvs) {
    clipped_geometry_->InitializeCustomQuadWithUVs(clipping_region_quad, uvs);
  } else {
    clipped_geometry_->InitializeCustomQuad(clipping_region_quad);
  }
  gfx::Transform quad_rect_matrix;
  QuadRectTransform(&quad_rect_matrix, draw_transform, quad_rect);
  SetShaderMatrix(current_frame().projection_matrix * quad_rect_matrix);
  gl_->DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  num_triangles_drawn_ += 2;
}

void GLRenderer::DrawQuadGeometryWithAA(const DrawQuad* quad, gfx::QuadF* local_quad,
                                        const gfx::Rect& tile_rect) {
  const float width = static_cast<float>(tile_rect.width());
  const float height = static_cast<float>(tile_rect.height());
  // Changes the caller's quad in place, into units of the tile: in a tile of 200 by 100, a corner
  // at 100,50 becomes 0.5,0.5. The tile must not be empty, as both sides are divisors.
  local_quad->Scale(1.0f / width, 1.0f / height);
  SetShaderQuadF(*local_quad);
  // The rect passed here has the tile's size but is centred on the origin; the real corners reach
  // the shader through the quad uniform set above.
  DrawQuadGeometry(current_frame().projection_matrix,
                   quad->shared_quad_state->quad_to_target_transform,
                   gfx::RectF(-0.5f * width, -0.5f * height, width, height));
}

// A transform that turns the rect records the bounding box of the whole mapped rect: a
// rectangle scaled by the diagonal alone collapses under a quarter turn, and a translucent
// quad drawn later over it would then be cleared instead of blended.
void GLRenderer::AddDrawnRect(const gfx::Rect& visible_rect, const gfx::Transform& quad_to_target,
                              std::vector<gfx::Rect>* drawn_rects) {
  // Past the bound the fast clear no longer reads the rects, only that there are too many.
  if (drawn_rects->size() > kMaxDrawnRectsUnderAFastClear) return;
  const gfx::RectF rect(visible_rect);
  if (quad_to_target.Preserves2dAxisAlignment()) {
    // Quarter turns come this way too, since they keep edges on the axes. Rounding drops float
    // noise: a right edge at 10.0001 stays at 10, where an enclosing rect would reach 11.
    drawn_rects->push_back(gfx::ToRoundedRect(quad_to_target.MapRect(rect)));
    return;
  }
  // Slanted edges cover pixels in part, so the box is widened to whole pixels to take them all in.
  drawn_rects->push_back(
      gfx::ToEnclosingRect(cc::MathUtil::MapClippedRect(quad_to_target, rect)));
}

}  // namespace loom
