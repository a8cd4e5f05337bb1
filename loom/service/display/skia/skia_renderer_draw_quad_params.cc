/*
 * Works out, without touching a canvas, how a quad is to be drawn: its transform, rectangles,
 * anti-aliased edges, blending and clips. CalculateDrawQuadParams fills DrawQuadParams from the
 * quad and its shared state, then passes it through steps that each refine it. Edge flags are
 * chosen first, because folding the scissor into the rectangles may clear some of them. A scissor
 * that cannot be folded stays in the params for the canvas to clip with. MakeSkiaQuadPaint turns
 * the finished params into a paint.
 */
#include "loom/service/display/skia/skia_renderer_draw_quad_params.h"

#include <cmath>
#include <utility>

#include "platform/frame/quads/draw_quad_kinds.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gfx/skia_conversions.h"

namespace loom {
namespace {

using DrawQuadParams = SkiaRenderer::DrawQuadParams;
using DrawQuadContext = SkiaRenderer::DrawQuadContext;

// Tolerance for comparing edges. PointLayerEdges uses it in layer units, ApplyScissor in device
// pixels.
constexpr float kAAEpsilon = 1.0f / 1024.0f;

using Material = DrawQuad::Material;

bool IsNearestNeighbor(const DrawQuad& quad) {
  switch (quad.material) {
    case Material::kPictureContent:
    case Material::kTiledContent:
      return static_cast<const ContentDrawQuadBase&>(quad).nearest_neighbor;
    case Material::kTextureContent:
      return static_cast<const TextureDrawQuad&>(quad).nearest_neighbor;
    default:
      return false;
  }
}

// Whether the material takes anti-aliased edges at all.
bool MaterialTakesAA(const DrawQuad& quad) {
  // ApplyAntiAliasing asks this before it looks at the settings, so a false here wins even over
  // force_antialiasing.
  switch (quad.material) {
    case Material::kTextureContent:
    case Material::kStreamVideoContent:
    case Material::kYuvVideoContent:
      return false;
    case Material::kPictureContent:
    case Material::kTiledContent:
      return !static_cast<const ContentDrawQuadBase&>(quad).force_anti_aliasing_off;
    case Material::kSolidColor:
      return !static_cast<const SolidColorDrawQuad&>(quad).force_anti_aliasing_off;
    case Material::kAggregatedRenderPass:
      return !static_cast<const AggregatedRenderPassDrawQuad&>(quad).force_anti_aliasing_off;
    case Material::kCompositorRenderPass:
      return !static_cast<const CompositorRenderPassDrawQuad&>(quad).force_anti_aliasing_off;
    default:
      return true;
  }
}

// Edges of the quad that are also edges of its layer; edges where tiles meet are not.
unsigned LayerEdgeFlags(const DrawQuad& quad) {
  const gfx::Rect& layer = quad.shared_quad_state->quad_layer_rect;
  const gfx::Rect& rect = quad.rect;
  const gfx::Rect& visible = quad.visible_rect;
  unsigned flags = SkCanvas::kNone_QuadAAFlags;
  // An edge counts only if the quad, its layer and its visible part all end there. In a layer 512
  // wide made of two tiles of 256, the left tile gets the left flag but no right flag at 256, so
  // the background does not show through the seam. An edge cropped by the visible rect gets no
  // flag either.
  if (rect.x() == layer.x() && rect.x() == visible.x()) flags |= SkCanvas::kLeft_QuadAAFlag;
  if (rect.y() == layer.y() && rect.y() == visible.y()) flags |= SkCanvas::kTop_QuadAAFlag;
  if (rect.right() == layer.right() && rect.right() == visible.right()) {
    flags |= SkCanvas::kRight_QuadAAFlag;
  }
  if (rect.bottom() == layer.bottom() && rect.bottom() == visible.bottom()) {
    flags |= SkCanvas::kBottom_QuadAAFlag;
  }
  return flags;
}

// The flagged layer edges a point lies on, the layer taken at the origin.
unsigned PointLayerEdges(const SkPoint& point, const gfx::Rect& layer, unsigned layer_flags) {
  unsigned edges = SkCanvas::kNone_QuadAAFlags;
  // A point can lie on two edges: the origin is on both left and top. In a layer 100 wide, x =
  // 99.9995 still counts as on the right edge.
  if (std::fabs(point.fX) < kAAEpsilon) edges |= SkCanvas::kLeft_QuadAAFlag;
  if (std::fabs(point.fX - layer.width()) < kAAEpsilon) edges |= SkCanvas::kRight_QuadAAFlag;
  if (std::fabs(point.fY) < kAAEpsilon) edges |= SkCanvas::kTop_QuadAAFlag;
  if (std::fabs(point.fY - layer.height()) < kAAEpsilon) edges |= SkCanvas::kBottom_QuadAAFlag;
  // Edges that are not anti-aliased on the quad are dropped, so refining adds no layer edge that
  // was not flagged before.
  return edges & layer_flags;
}

// Moves the anti-aliasing of a split quad onto the edges of its clip polygon that lie on
// anti-aliased layer edges.
void RefineDrawRegionFlags(const gfx::Rect& layer, DrawQuadParams* params) {
  std::array<SkPoint, 4>& points = *params->draw_region;
  const unsigned layer_flags = params->aa_flags;
  unsigned on_edge[4];
  for (int i = 0; i < 4; ++i) on_edge[i] = PointLayerEdges(points[i], layer, layer_flags);
  // A side of the polygon lies on a layer edge only if both its ends are on that same edge. In a
  // layer of 100 by 100 with all flags set, the side from (50, 0) to (30, 100) runs from top to
  // bottom, shares nothing and stays aliased, as a cut between two pieces should.
  auto shared = [&](int a, int b) { return (on_edge[a] & on_edge[b]) != 0; };
  unsigned flags = SkCanvas::kNone_QuadAAFlags;
  if (shared(0, 1)) flags |= SkCanvas::kTop_QuadAAFlag;
  if (shared(1, 2)) flags |= SkCanvas::kRight_QuadAAFlag;
  if (shared(2, 3)) flags |= SkCanvas::kBottom_QuadAAFlag;
  if (shared(3, 0)) flags |= SkCanvas::kLeft_QuadAAFlag;

  // Equal last points make the polygon a triangle with a spare, zero-length side. If point 0
  // touches a layer edge but neither side meeting there is flagged, the spare side is moved to
  // that point and flagged, so the corner still gets anti-aliased.
  if (points[2] == points[3]) {
    if (on_edge[0] && !(flags & (SkCanvas::kLeft_QuadAAFlag | SkCanvas::kTop_QuadAAFlag))) {
      points[3] = points[0];
      // Side 2-3 is now a real cut instead of the zero-length one, so its bottom flag must go; the
      // right side has not moved and keeps its flag.
      flags = SkCanvas::kLeft_QuadAAFlag | (flags & SkCanvas::kRight_QuadAAFlag);
    } else if (on_edge[1] && !(flags & (SkCanvas::kTop_QuadAAFlag | SkCanvas::kRight_QuadAAFlag))) {
      points[2] = points[1];
      flags = SkCanvas::kRight_QuadAAFlag | (flags & SkCanvas::kLeft_QuadAAFlag);
    }
  }
  params->aa_flags = flags;
}

void ApplyAntiAliasing(const RendererSettings& settings, const DrawQuad& quad,
                       DrawQuadParams* params) {
  if (!MaterialTakesAA(quad)) return;
  // Forcing comes before allow_antialiasing and skips the refinement, so split quads get all four
  // flags too.
  if (settings.force_antialiasing) {
    params->aa_flags = SkCanvas::kAll_QuadAAFlags;
    return;
  }
  if (!settings.allow_antialiasing) return;
  params->aa_flags = LayerEdgeFlags(quad);
  if (params->draw_region && params->aa_flags != SkCanvas::kNone_QuadAAFlags) {
    RefineDrawRegionFlags(quad.shared_quad_state->quad_layer_rect, params);
  }
}

void ApplyNoBlendRule(const DrawQuad& quad, DrawQuadParams* params) {
  const SharedQuadState& sqs = *quad.shared_quad_state;
  if (quad.needs_blending || sqs.opacity < 1.0f || sqs.blend_mode != SkBlendMode::kSrcOver ||
      !sqs.mask_filter_info.rounded_corner_bounds().IsEmpty()) {
    return;
  }
  // What gets here is a kSrcOver quad at full opacity without rounded corners. kSrc writes the
  // source over the target without reading it; for opaque contents kSrcOver gives the same pixels.
  params->opacity = 1.0f;
  params->blend_mode = sqs.are_contents_opaque ? SkBlendMode::kSrcOver : SkBlendMode::kSrc;
}

bool CanFoldScissor(const DrawQuadContext& context, const DrawQuad& quad,
                    const DrawQuadParams& params, const gfx::RectF& quad_space_scissor) {
  // Folding changes only the rectangles; a draw_region polygon would keep its old shape and still
  // reach past the scissor.
  if (quad.material == Material::kPictureContent || params.draw_region) return false;
  const gfx::Transform& transform = params.content_device_transform;
  if (!transform.IsScaleOrTranslation()) return false;
  // ApplyScissor divides its epsilon by these scales, and a negative one would turn its
  // comparisons around.
  if (transform.rc(0, 0) < 0 || transform.rc(1, 1) < 0 || transform.rc(2, 2) < 0) return false;
  if (quad.material == Material::kAggregatedRenderPass && context.pass_has_filters) return false;
  gfx::RectF device_visible = transform.MapRect(params.visible_rect);
  device_visible.Intersect(gfx::RectF(*params.scissor_rect));
  // When less than a device pixel would be left in either direction, the real clip is kept.
  if (device_visible.width() < 1.0f || device_visible.height() < 1.0f) return false;
  // The scissor, mapped to quad space and back, must round to the same whole pixels, or folding
  // would move its edge.
  return gfx::ToRoundedRect(transform.MapRect(quad_space_scissor)) == *params.scissor_rect;
}

// Folds an axis-aligned scissor into the quad's own rectangles, so that no clip is needed
// and the quad can share a batch with unclipped neighbours.
void ApplyScissor(const DrawQuadContext& context, const DrawQuad& quad, DrawQuadParams* params) {
  // Set before the checks, so that each early return leaves the scissor for PrepareCanvas to clip
  // with.
  params->scissor_rect = context.scissor_rect;
  gfx::Transform inverse;
  if (!params->content_device_transform.GetInverse(&inverse)) return;
  const gfx::RectF scissor = inverse.MapRect(gfx::RectF(*params->scissor_rect));
  if (!CanFoldScissor(context, quad, *params, scissor)) return;

  const gfx::RectF& visible = params->visible_rect;
  // A thousandth of a device pixel or so, expressed in quad units: at a scale of 2 it is 1/2048.
  // The scale is not zero here, since the transform has an inverse.
  const float x_epsilon = kAAEpsilon / params->content_device_transform.rc(0, 0);
  const float y_epsilon = kAAEpsilon / params->content_device_transform.rc(1, 1);
  // An edge the scissor cuts off is no longer a layer edge and must end as hard as the aliased
  // clip would. With visible x at 0 and the scissor's at 10, the left flag is cleared; where the
  // two coincide the flag stays. These tests need the uncut visible_rect, so they precede the
  // Intersect.
  if (scissor.x() - visible.x() >= x_epsilon) params->aa_flags &= ~SkCanvas::kLeft_QuadAAFlag;
  if (visible.right() - scissor.right() >= x_epsilon) {
    params->aa_flags &= ~SkCanvas::kRight_QuadAAFlag;
  }
  if (scissor.y() - visible.y() >= y_epsilon) params->aa_flags &= ~SkCanvas::kTop_QuadAAFlag;
  if (visible.bottom() - scissor.bottom() >= y_epsilon) {
    params->aa_flags &= ~SkCanvas::kBottom_QuadAAFlag;
  }
  params->visible_rect.Intersect(scissor);
  // Texture coordinates have to shrink along with the rectangle, or the whole image would be
  // squeezed into the part that is left.
  params->vis_tex_coords = params->visible_rect;
  params->scissor_rect.reset();
}

// Target-space rounded-corner bounds in device space; a transform that is not scale and
// translate clips the quad away.
SkRRect DeviceRoundedCornerBounds(const gfx::Transform& device_transform,
                                  const gfx::RRectF& bounds) {
  if (!device_transform.IsScaleOrTranslation()) return SkRRect::MakeEmpty();
  const float sx = device_transform.rc(0, 0);
  const float sy = device_transform.rc(1, 1);
  SkVector radii[4];
  for (int i = 0; i < 4; ++i) {
    // Relies on RRectF::Corner numbering the corners in the order SkRRect expects its radii.
    const gfx::Vector2dF r = bounds.GetCornerRadii(static_cast<gfx::RRectF::Corner>(i));
    radii[i] = {std::fabs(r.x() * sx), std::fabs(r.y() * sy)};
  }
  SkRRect result;
  result.setRectRadii(gfx::RectFToSkRect(device_transform.MapRect(bounds.rect())), radii);
  return result;
}

}  // namespace

SkiaRenderer::DrawQuadParams SkiaRenderer::CalculateDrawQuadParams(const RendererSettings& settings,
                                                                   const DrawQuadContext& context,
                                                                   const DrawQuad& quad,
                                                                   const gfx::QuadF* draw_region) {
  const SharedQuadState& sqs = *quad.shared_quad_state;
  DrawQuadParams params;
  params.content_device_transform = context.device_transform * sqs.quad_to_target_transform;
  params.content_device_transform.FlattenTo2d();
  params.rect = gfx::RectF(quad.rect);
  params.visible_rect = gfx::RectF(quad.visible_rect);
  params.vis_tex_coords = params.visible_rect;
  params.blend_mode = sqs.blend_mode;
  params.opacity = sqs.opacity;
  params.sampling =
      SkSamplingOptions(IsNearestNeighbor(quad) ? SkFilterMode::kNearest : SkFilterMode::kLinear);
  if (draw_region) {
    // The points are copied because RefineDrawRegionFlags may move one of them; the caller's quad
    // stays as it was.
    params.draw_region =
        std::array<SkPoint, 4>{SkPoint{draw_region->p1().x(), draw_region->p1().y()},
                               SkPoint{draw_region->p2().x(), draw_region->p2().y()},
                               SkPoint{draw_region->p3().x(), draw_region->p3().y()},
                               SkPoint{draw_region->p4().x(), draw_region->p4().y()}};
  }
  ApplyAntiAliasing(settings, quad, &params);
  ApplyNoBlendRule(quad, &params);
  if (context.scissor_rect) ApplyScissor(context, quad, &params);
  if (context.apply_rounded_corner) {
    // The bounds are in target space, so they take the device transform alone, without the quad's
    // own transform.
    params.rounded_corner_bounds = DeviceRoundedCornerBounds(
        context.device_transform, sqs.mask_filter_info.rounded_corner_bounds());
  }
  return params;
}

SkPaint MakeSkiaQuadPaint(const DrawQuadParams& params, sk_sp<SkColorFilter> color_filter) {
  SkPaint paint;
  if (color_filter) paint.setColorFilter(std::move(color_filter));
  paint.setBlendMode(params.blend_mode);
  paint.setAlphaf(params.opacity);
  // Set if at least one edge is flagged; which edges those are stays in aa_flags.
  paint.setAntiAlias(params.aa_flags != SkCanvas::kNone_QuadAAFlags);
  return paint;
}

}  // namespace loom
