#ifndef PLATFORM_GFX_GEOMETRY_RECT_CONVERSIONS_H_
#define PLATFORM_GFX_GEOMETRY_RECT_CONVERSIONS_H_

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"

// Float-to-int rectangle conversions. Edges beyond the int range pin at its ends, and the
// resulting size saturates as Rect does.
namespace gfx {

// The smallest integer rectangle that contains `rect`; a zero width or height stays zero.
LOOM_PLATFORM_EXPORT Rect ToEnclosingRect(const RectF& rect);
// The largest integer rectangle inside `rect`.
LOOM_PLATFORM_EXPORT Rect ToEnclosedRect(const RectF& rect);
// Each edge rounded to the nearest integer (halves away from zero).
LOOM_PLATFORM_EXPORT Rect ToRoundedRect(const RectF& rect);
// As ToRoundedRect; for rectangles whose edges are meant to be whole already.
LOOM_PLATFORM_EXPORT Rect ToNearestRect(const RectF& rect);
// Whether every edge of `rect` lies within `distance` of its nearest integer.
LOOM_PLATFORM_EXPORT bool IsNearestRectWithinDistance(const RectF& rect, float distance);

// `rect` scaled, then converted as the name says; an unscaled rectangle is returned as is.
LOOM_PLATFORM_EXPORT Rect ScaleToEnclosingRect(const Rect& rect, float x_scale, float y_scale);
LOOM_PLATFORM_EXPORT Rect ScaleToEnclosingRect(const Rect& rect, float scale);
Rect ScaleToEnclosedRect(const Rect& rect, float x_scale, float y_scale);
Rect ScaleToEnclosedRect(const Rect& rect, float scale);
Rect ScaleToRoundedRect(const Rect& rect, float x_scale, float y_scale);
Rect ScaleToRoundedRect(const Rect& rect, float scale);

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_RECT_CONVERSIONS_H_
