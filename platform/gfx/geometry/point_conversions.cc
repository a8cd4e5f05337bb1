/*
 * Turns float points into integer ones, each axis on its own. A coordinate of -1.5 floors to -2,
 * ceils to -1 and rounds to -2.
 */
#include "platform/gfx/geometry/point_conversions.h"

#include "platform/gfx/geometry/clamped_int.h"

namespace gfx {

Point ToFlooredPoint(const PointF& point) {
  return Point(internal::ClampFloor(point.x()), internal::ClampFloor(point.y()));
}

Point ToCeiledPoint(const PointF& point) {
  return Point(internal::ClampCeil(point.x()), internal::ClampCeil(point.y()));
}

Point ToRoundedPoint(const PointF& point) {
  return Point(internal::ClampRound(point.x()), internal::ClampRound(point.y()));
}

}  // namespace gfx
