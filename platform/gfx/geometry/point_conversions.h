#ifndef PLATFORM_GFX_GEOMETRY_POINT_CONVERSIONS_H_
#define PLATFORM_GFX_GEOMETRY_POINT_CONVERSIONS_H_

#include "platform/gfx/geometry/point.h"
#include "platform/gfx/geometry/point_f.h"

// Float-to-int point conversions; values beyond the int range pin at its ends.
namespace gfx {

Point ToFlooredPoint(const PointF& point);
Point ToCeiledPoint(const PointF& point);
Point ToRoundedPoint(const PointF& point);

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_POINT_CONVERSIONS_H_
