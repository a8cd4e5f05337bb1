// Anti-aliased quad geometry: which quads get analytic edge anti-aliasing, the edges the
// shaders fade across, and the local quad grown to cover the half-pixel margin.

#include <cmath>

#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/gl/gl_renderer_layer_quad.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/scaled_geometry.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/gfx/geometry/rect_conversions.h"

namespace loom {
namespace {

// Tests decide whether a device-space quad needs its edges faded and whether a transform keeps a
// layer on whole pixels. The two setup methods share one path: the clip is rotated into a known
// corner order, the device quad's edges are pushed out and written to the shader array, and the
// grown quad is mapped back through the inverse of the device transform. With no anti-aliasing
// quad they stop early, and the edge array is left unwritten. No state is kept between calls;
// results leave through the out parameters.
constexpr float kAntiAliasingEpsilon = 1.0f / 1024.0f;

// Sum of squared distances from each point to the bounding box corner it stands for.
float BoundingBoxError(const gfx::QuadF& quad, const gfx::RectF& box) {
  const gfx::PointF corners[4] = {box.origin(), box.top_right(), box.bottom_right(),
                                  box.bottom_left()};
  const gfx::PointF points[4] = {quad.p1(), quad.p2(), quad.p3(), quad.p4()};
  float error = 0;
  for (int i = 0; i < 4; ++i) error += static_cast<float>((points[i] - corners[i]).LengthSquared());
  return error;
}

// Rotates the points of `quad` so that the first one lies nearest the bounding box's
// top-left corner.
void RotateQuadToBoundingBox(gfx::QuadF* quad) {
  // Taken once, since rotating the points does not change the box.
  const gfx::RectF box = quad->BoundingBox();
  gfx::QuadF rotated = *quad;
  gfx::QuadF best = *quad;
  float best_error = BoundingBoxError(*quad, box);
  // Three turns cover the remaining starting points. For (10,0), (10,10), (0,10), (0,0) the errors
  // run 400, 800, 400, 0, so the last turn wins and the quad starts at (0,0). Turning keeps the
  // winding, which DeviceQuadWithExteriorEdgeAA still tests later.
  for (int i = 0; i < 3; ++i) {
    rotated = gfx::QuadF(rotated.p2(), rotated.p3(), rotated.p4(), rotated.p1());
    const float error = BoundingBoxError(rotated, box);
    // Strictly less, so on a tie the earliest order stays, the caller's own first.
    if (error < best_error) {
      best_error = error;
      best = rotated;
    }
  }
  *quad = best;
}

// Changes `edges` in place, so callers get the grown edges back as well as the floats. The 24
// floats are four edges of three for the quad, then the same for its bounding box.
void OffsetEdgesForAntialiasing(const gfx::QuadF& quad, LayerQuad* edges, float edge[24]) {
  LayerQuad bounds(gfx::QuadF(quad.BoundingBox()));
  for (LayerQuad* layer_quad : {edges, &bounds}) {
    for (LayerQuad::Edge* e :
         {&layer_quad->left(), &layer_quad->top(), &layer_quad->right(), &layer_quad->bottom()}) {
      e->set_z(e->z() + 0.5f);
    }
  }
  edges->ToFloatArray(edge);
  bounds.ToFloatArray(edge + 12);
}

// The tolerance is in layer units here, but in device pixels in ShouldAntialiasQuad.
bool Near(float a, float b) { return std::abs(a - b) < kAntiAliasingEpsilon; }

// The device quad whose sides on the layer's outside are the anti-aliasing edges and whose
// interior sides are the tile's own, unmoved.
gfx::QuadF DeviceQuadWithExteriorEdgeAA(const LayerQuad& device_layer_edges,
                                        const gfx::Transform& device_transform,
                                        const gfx::QuadF& tile_quad, const gfx::QuadF* clip,
                                        const DrawQuad* quad) {
  bool clipped = false;
  const gfx::PointF tl = cc::MathUtil::MapPoint(device_transform, tile_quad.p1(), &clipped);
  const gfx::PointF tr = cc::MathUtil::MapPoint(device_transform, tile_quad.p2(), &clipped);
  const gfx::PointF br = cc::MathUtil::MapPoint(device_transform, tile_quad.p3(), &clipped);
  const gfx::PointF bl = cc::MathUtil::MapPoint(device_transform, tile_quad.p4(), &clipped);
  // The edges run round the tile in one direction, each starting or ending at a corner its
  // neighbour shares.
  LayerQuad::Edge bottom(br, bl);
  LayerQuad::Edge left(bl, tl);
  LayerQuad::Edge top(tl, tr);
  LayerQuad::Edge right(tr, br);

  const gfx::Rect& layer = quad->shared_quad_state->quad_layer_rect;
  const gfx::Rect& r = quad->rect;
  const gfx::Rect& v = quad->visible_rect;
  const float layer_width = static_cast<float>(layer.width());
  const float layer_height = static_cast<float>(layer.height());
  // A side is exterior when the tile ends at the layer's side, the clip has both corners of that
  // side on it, and the visible rect reaches it. Testing p1 and p2 as the top pair relies on the
  // clip having been rotated by RotateQuadToBoundingBox. Growing an interior side instead would
  // make it overlap the neighbouring tile.
  const bool exterior_top =
      r.y() == layer.y() &&
      (!clip || (Near(clip->p1().y(), 0) && Near(clip->p2().y(), 0))) &&
      static_cast<float>(v.y()) == static_cast<float>(r.y());
  const bool exterior_left =
      r.x() == layer.x() &&
      (!clip || (Near(clip->p1().x(), 0) && Near(clip->p4().x(), 0))) &&
      static_cast<float>(v.x()) == static_cast<float>(r.x());
  const bool exterior_right =
      r.right() == layer.right() &&
      (!clip || (Near(clip->p2().x(), layer_width) && Near(clip->p3().x(), layer_width))) &&
      static_cast<float>(v.width()) + static_cast<float>(v.x()) ==
          static_cast<float>(r.right());
  const bool exterior_bottom =
      r.bottom() == layer.bottom() &&
      (!clip || (Near(clip->p3().y(), layer_height) && Near(clip->p4().y(), layer_height))) &&
      static_cast<float>(v.height()) + static_cast<float>(v.y()) ==
          static_cast<float>(r.bottom());
  // A side collapsed to a point, as when a clip is really a triangle, keeps its own edge instead
  // of taking the layer's.
  if (!top.degenerate() && exterior_top) top = device_layer_edges.top();
  if (!left.degenerate() && exterior_left) left = device_layer_edges.left();
  if (!right.degenerate() && exterior_right) right = device_layer_edges.right();
  if (!bottom.degenerate() && exterior_bottom) bottom = device_layer_edges.bottom();

  // The winding is read from the tile before mapping, and all four edges are scaled together,
  // including those taken from the layer.
  if (tile_quad.IsCounterClockwise()) {
    left.scale(-1);
    top.scale(-1);
    right.scale(-1);
    bottom.scale(-1);
  }
  return LayerQuad(left, top, right, bottom).ToQuadF();
}

}  // namespace

// The order matters: a clipped or empty quad is refused even when `force_aa` is set. A rectilinear
// quad is smoothed only when it lies off the pixel grid: a side at 10.5 is, one at 10.0005 is not,
// being within 1/1024.
bool GLRenderer::ShouldAntialiasQuad(const gfx::QuadF& device_layer_quad, bool clipped,
                                     bool force_aa) {
  if (clipped) return false;
  const gfx::RectF bounds = device_layer_quad.BoundingBox();
  if (bounds.IsEmpty()) return false;
  if (force_aa) return true;
  if (!device_layer_quad.IsRectilinear()) return true;
  return !gfx::IsNearestRectWithinDistance(bounds, kAntiAliasingEpsilon);
}

// Accepts only unit scales, mirrored or not, plus whole offsets. A y scale of -1 with offset 600
// takes row 10 to 590; an offset of 10.5 is refused. The third column is not tested because a flat
// layer has z = 0. With offset and edge each at most 2^22, a mapped edge is at most 2^23, below
// the 2^24 where floats begin to skip integers.
bool GLRenderer::MapsOntoWholePixels(const gfx::Transform& device_transform,
                                     const gfx::Rect& layer_rect) {
  // Within this bound, the integers the mapping makes stay exact in floats.
  constexpr int kExact = 1 << 22;
  const gfx::Transform& t = device_transform;
  if (t.rc(0, 1) != 0 || t.rc(1, 0) != 0 || t.rc(3, 0) != 0 || t.rc(3, 1) != 0 || t.rc(3, 3) != 1 ||
      std::abs(t.rc(0, 0)) != 1 || std::abs(t.rc(1, 1)) != 1) {
    return false;
  }
  for (const double offset : {t.rc(0, 3), t.rc(1, 3)}) {
    // Bounded first: the cast is defined only within an int's range.
    if (!(std::abs(offset) <= kExact) || offset != static_cast<int>(offset)) return false;
  }
  for (const int edge : {layer_rect.x(), layer_rect.y(), layer_rect.right(), layer_rect.bottom()}) {
    // Compared at both ends rather than through std::abs, which overflows for the smallest int.
    if (edge < -kExact || edge > kExact) return false;
  }
  return true;
}

// `aa_quad` is in device space, `clip_region` in the layer's space. With neither, `local_quad`
// keeps what the caller put there.
void GLRenderer::SetupQuadForClippingAndAntialiasing(const gfx::Transform& device_transform,
                                                     const DrawQuad* quad,
                                                     const gfx::QuadF* aa_quad,
                                                     const gfx::QuadF* clip_region,
                                                     gfx::QuadF* local_quad, float edge[24]) {
  gfx::QuadF rotated;
  if (clip_region) {
    rotated = *clip_region;
    RotateQuadToBoundingBox(&rotated);
  }
  if (!aa_quad) {
    if (clip_region) *local_quad = rotated;
    return;
  }
  LayerQuad edges(*aa_quad);
  // Must come before the device quad is built, which uses the edges already moved out.
  OffsetEdgesForAntialiasing(*aa_quad, &edges, edge);

  gfx::QuadF device_quad;
  const gfx::Rect& layer = quad->shared_quad_state->quad_layer_rect;
  // An unclipped quad that fills its layer has four exterior sides, so the grown edges are its
  // outline and no tile mapping is needed.
  if (!clip_region && quad->visible_rect == quad->rect && quad->visible_rect == layer) {
    device_quad = edges.ToQuadF();
  } else {
    const gfx::QuadF tile_quad =
        clip_region ? rotated : gfx::QuadF(gfx::RectF(quad->visible_rect));
    device_quad = DeviceQuadWithExteriorEdgeAA(edges, device_transform, tile_quad,
                                               clip_region ? &rotated : nullptr, quad);
  }
  *local_quad = cc::MathUtil::InverseMapQuadToLocalSpace(device_transform, device_quad);
}

void GLRenderer::SetupRenderPassQuadForClippingAndAntialiasing(
    const gfx::Transform& device_transform, const AggregatedRenderPassDrawQuad* quad,
    const gfx::QuadF* aa_quad, const gfx::QuadF* clip_region, gfx::QuadF* local_quad,
    float edge[24]) {
  gfx::QuadF rotated;
  if (clip_region) {
    rotated = *clip_region;
    RotateQuadToBoundingBox(&rotated);
  }
  const gfx::QuadF* rotated_clip = clip_region ? &rotated : nullptr;
  if (!aa_quad) {
    gfx::QuadF scaled;
    // When no scaled region results, `local_quad` stays as the caller set it.
    if (GetScaledRegion(quad->rect, rotated_clip, &scaled)) *local_quad = scaled;
    return;
  }
  LayerQuad edges(*aa_quad);
  OffsetEdgesForAntialiasing(*aa_quad, &edges, edge);

  gfx::QuadF device_quad;
  // Unlike the tile case, no comparison with the visible or layer rect is made: an unclipped pass
  // quad grows on all four sides.
  if (!clip_region) {
    device_quad = edges.ToQuadF();
  } else {
    gfx::QuadF tile_quad(gfx::RectF(quad->visible_rect));
    if (!GetScaledRegion(quad->rect, rotated_clip, &tile_quad)) {
      // Set again so that the visible rect is used whatever the failed call left behind.
      tile_quad = gfx::QuadF(gfx::RectF(quad->visible_rect));
    }
    device_quad =
        DeviceQuadWithExteriorEdgeAA(edges, device_transform, tile_quad, rotated_clip, quad);
  }
  *local_quad = cc::MathUtil::InverseMapQuadToLocalSpace(device_transform, device_quad);
}

}  // namespace loom
