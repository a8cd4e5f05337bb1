/*
 * Maps clip quads and rounded rects into coordinates relative to a given rect. Points go through
 * one helper that yields 0 to 1 inside the rect; the region form then moves that range to be
 * centred on zero, while the UV form uses it unchanged. Every exported function turns away an
 * empty rect first, which keeps the divisions by width and height from meeting zero.
 */
#include "platform/frame/quads/scaled_geometry.h"

namespace loom {
namespace {

// The rect must not be empty. Nothing is clamped, so a point outside the rect lands outside 0 to
// 1. For x = 30 in a rect at x = 10 and 40 wide, (30 - 10) / 40 gives 0.5.
gfx::PointF ToUnitSquare(const gfx::Rect& rect, const gfx::PointF& point) {
  return gfx::PointF((point.x() - rect.x()) / rect.width(),
                     (point.y() - rect.y()) / rect.height());
}

}  // namespace

bool GetScaledRegion(const gfx::Rect& rect, const gfx::QuadF* clip, gfx::QuadF* scaled_region) {
  if (!clip || rect.IsEmpty()) return false;
  const gfx::Vector2dF centre(-0.5f, -0.5f);
  *scaled_region = gfx::QuadF(
      ToUnitSquare(rect, clip->p1()) + centre, ToUnitSquare(rect, clip->p2()) + centre,
      ToUnitSquare(rect, clip->p3()) + centre, ToUnitSquare(rect, clip->p4()) + centre);
  return true;
}

bool GetScaledRRectF(const gfx::Rect& rect, const gfx::RRectF& rrect, gfx::RRectF* scaled) {
  if (rect.IsEmpty()) return false;
  gfx::RRectF result = rrect;
  // The rect's corner must reach the origin before the scale, or its position would be scaled too.
  // With the rect at x = 10 and 40 wide, an edge at x = 30 goes to 20, then 0.5, then 0.
  result.Offset(gfx::Vector2dF(static_cast<float>(-rect.x()), static_cast<float>(-rect.y())));
  result.Scale(1.0f / static_cast<float>(rect.width()), 1.0f / static_cast<float>(rect.height()));
  result.Offset(gfx::Vector2dF(-0.5f, -0.5f));
  *scaled = result;
  return true;
}

bool GetScaledUVs(const gfx::Rect& rect, const gfx::QuadF* clip, float uvs[8]) {
  if (!clip || rect.IsEmpty()) return false;
  const gfx::PointF points[4] = {clip->p1(), clip->p2(), clip->p3(), clip->p4()};
  for (int i = 0; i < 4; ++i) {
    const gfx::PointF uv = ToUnitSquare(rect, points[i]);
    uvs[i * 2] = uv.x();
    uvs[i * 2 + 1] = uv.y();
  }
  return true;
}

}  // namespace loom
