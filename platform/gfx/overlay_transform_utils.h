#ifndef PLATFORM_GFX_OVERLAY_TRANSFORM_UTILS_H_
#define PLATFORM_GFX_OVERLAY_TRANSFORM_UTILS_H_

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/size_f.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/gfx/overlay_transform.h"

namespace gfx {

// The transform that applies `overlay_transform` to content of `viewport_bounds`, leaving
// the result at the origin (a 90 or 270 degree rotation swaps width and height). The identity
// for NONE and INVALID.
LOOM_PLATFORM_EXPORT Transform OverlayTransformToTransform(OverlayTransform overlay_transform,
                                                           const SizeF& viewport_bounds);

// The orientation that undoes `transform`; INVALID stays INVALID.
LOOM_PLATFORM_EXPORT OverlayTransform InvertOverlayTransform(OverlayTransform transform);

}  // namespace gfx

#endif  // PLATFORM_GFX_OVERLAY_TRANSFORM_UTILS_H_
