/*
 * Turns float rectangles, and integer ones after scaling, into integer rectangles. The input first
 * becomes four edges in double; Enclosing, Enclosed or Rounded then picks a whole number for each
 * edge, and SetByBounds derives the size from those. A size is therefore never rounded by itself,
 * and it may come out different from the rounded input size.
 */
#include "platform/gfx/geometry/rect_conversions.h"

#include <cmath>

#include "platform/gfx/geometry/clamped_int.h"

namespace gfx {
namespace {

// Edges are computed in double so that no float rounding moves them.
struct Edges {
  double left;
  double top;
  double right;
  double bottom;
};

// Adds in double rather than using right(): x 16777216 with width 1 ends at 16777217 here, but at
// 16777216 in float.
Edges EdgesOf(const RectF& rect) {
  const double x = rect.x();
  const double y = rect.y();
  return {x, y, x + rect.width(), y + rect.height()};
}

// Scales the far edges directly, not the size: 1,1 3x3 by 1.5 has edges at 1.5 and 6.
Edges ScaledEdges(const Rect& rect, float x_scale, float y_scale) {
  return {static_cast<double>(rect.x()) * x_scale, static_cast<double>(rect.y()) * y_scale,
          static_cast<double>(rect.right()) * x_scale,
          static_cast<double>(rect.bottom()) * y_scale};
}

Rect FromBounds(int left, int top, int right, int bottom) {
  Rect result;
  result.SetByBounds(left, top, right, bottom);
  return result;
}

Rect Enclosing(const Edges& e) {
  const int left = internal::ClampFloor(e.left);
  const int top = internal::ClampFloor(e.top);
  // Without this test a zero width at 1.5 would floor to 1 and ceil to 2, growing to a whole
  // pixel.
  const int right = e.right > e.left ? internal::ClampCeil(e.right) : left;
  const int bottom = e.bottom > e.top ? internal::ClampCeil(e.bottom) : top;
  return FromBounds(left, top, right, bottom);
}

// Rounding inwards can make the edges cross: 0.2 to 0.8 gives left 1 and right 0, which
// SetByBounds turns into width 0.
Rect Enclosed(const Edges& e) {
  return FromBounds(internal::ClampCeil(e.left), internal::ClampCeil(e.top),
                    internal::ClampFloor(e.right), internal::ClampFloor(e.bottom));
}

// Width can change by rounding at both ends: 0.4 to 1.6 is 1.2 wide but becomes 0 to 2.
Rect Rounded(const Edges& e) {
  return FromBounds(internal::ClampRound(e.left), internal::ClampRound(e.top),
                    internal::ClampRound(e.right), internal::ClampRound(e.bottom));
}

}  // namespace

Rect ToEnclosingRect(const RectF& rect) { return Enclosing(EdgesOf(rect)); }

Rect ToEnclosedRect(const RectF& rect) { return Enclosed(EdgesOf(rect)); }

Rect ToRoundedRect(const RectF& rect) { return Rounded(EdgesOf(rect)); }

Rect ToNearestRect(const RectF& rect) { return ToRoundedRect(rect); }

// An edge beyond the int range is compared with its pinned value, so it fails unless `distance`
// covers the gap.
bool IsNearestRectWithinDistance(const RectF& rect, float distance) {
  const Edges e = EdgesOf(rect);
  const Rect nearest = Rounded(e);
  return std::abs(e.left - nearest.x()) <= distance && std::abs(e.top - nearest.y()) <= distance &&
         std::abs(e.right - nearest.right()) <= distance &&
         std::abs(e.bottom - nearest.bottom()) <= distance;
}

Rect ScaleToEnclosingRect(const Rect& rect, float x_scale, float y_scale) {
  // At scale 1 the edges are already whole and within the int range, so there is nothing to
  // convert.
  if (x_scale == 1.f && y_scale == 1.f) return rect;
  return Enclosing(ScaledEdges(rect, x_scale, y_scale));
}

Rect ScaleToEnclosingRect(const Rect& rect, float scale) {
  return ScaleToEnclosingRect(rect, scale, scale);
}

Rect ScaleToEnclosedRect(const Rect& rect, float x_scale, float y_scale) {
  if (x_scale == 1.f && y_scale == 1.f) return rect;
  return Enclosed(ScaledEdges(rect, x_scale, y_scale));
}

Rect ScaleToEnclosedRect(const Rect& rect, float scale) {
  return ScaleToEnclosedRect(rect, scale, scale);
}

// A thin rectangle can vanish: 0 to 1 scaled by 0.25 has edges 0 and 0.25, which both round to 0.
Rect ScaleToRoundedRect(const Rect& rect, float x_scale, float y_scale) {
  if (x_scale == 1.f && y_scale == 1.f) return rect;
  return Rounded(ScaledEdges(rect, x_scale, y_scale));
}

Rect ScaleToRoundedRect(const Rect& rect, float scale) {
  return ScaleToRoundedRect(rect, scale, scale);
}

}  // namespace gfx
