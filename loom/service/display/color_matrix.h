#ifndef LOOM_SERVICE_DISPLAY_COLOR_MATRIX_H_
#define LOOM_SERVICE_DISPLAY_COLOR_MATRIX_H_

#include "platform/gfx/geometry/transform.h"

namespace loom {

// The 4x4 colour matrix an output applies to what it shows; a default-constructed one is the
// identity. Kept behind this name so that the display code does not depend on the raster
// library's matrix type.
using ColorMatrix = gfx::Transform;

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_COLOR_MATRIX_H_
