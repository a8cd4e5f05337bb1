#ifndef PLATFORM_GFX_GEOMETRY_TRANSFORM_UTIL_H_
#define PLATFORM_GFX_GEOMETRY_TRANSFORM_UTIL_H_

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/transform.h"

namespace gfx {

// Maps the box [left, right] x [bottom, top] x [-1, 1] onto [-1, 1]^3, as an orthographic GL
// projection does. An axis of zero extent maps everything to 0 on that axis.
LOOM_PLATFORM_EXPORT Transform OrthoProjectionMatrix(float left, float right, float bottom,
                                                     float top);

// Maps [-1, 1]^2 onto the window rectangle (x, y, width, height); z becomes 0.
LOOM_PLATFORM_EXPORT Transform WindowMatrix(int x, int y, int width, int height);

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_TRANSFORM_UTIL_H_
