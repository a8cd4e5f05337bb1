#ifndef LOOM_SERVICE_DISPLAY_COLOR_NEAREST_NAMED_COLOR_SPACE_H_
#define LOOM_SERVICE_DISPLAY_COLOR_NEAREST_NAMED_COLOR_SPACE_H_

#include "platform/gfx/color_space.h"

namespace loom {

// Whether `space` is one of the named colour spaces, of which honest content uses a few, rather
// than one with custom primaries or a custom transfer, which a client can make up without end.
bool IsNamedColorSpace(const gfx::ColorSpace& space);

// The named colour space nearest `space`: custom primaries become the standard ones whose matrix
// to XYZ is closest, a custom transfer the named curve closest over [0, 1] (an HDR one among the
// HDR curves); the YUV matrix and range stay. What has no custom part comes back as it is.
gfx::ColorSpace NearestNamedColorSpace(const gfx::ColorSpace& space);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_COLOR_NEAREST_NAMED_COLOR_SPACE_H_
