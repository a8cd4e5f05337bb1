#ifndef PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_UTIL_H_
#define PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_UTIL_H_

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/vector2d.h"

namespace loom::copy_output {

// Where a copy of a pass is read from and what it produces.
struct RenderPassGeometry {
  // The scaled result as a whole.
  gfx::Rect result_bounds;
  // The part of the scaled result to produce; also the result's rect.
  gfx::Rect result_selection;
  // The part of the source to sample, in source pixels.
  gfx::Rect sampling_bounds;
  // Where the result selection starts in the framebuffer when no scaling is needed.
  gfx::Vector2d readback_offset;
};

// The rect that `area` covers once scaled by scale_to / scale_from on each axis: the
// smallest integer rect enclosing it. A scale must be positive on both axes; a result that
// does not fit in integer coordinates is the empty rect.
LOOM_PLATFORM_EXPORT gfx::Rect ComputeResultRect(const gfx::Rect& area,
                                                 const gfx::Vector2d& scale_from,
                                                 const gfx::Vector2d& scale_to);

}  // namespace loom::copy_output

#endif  // PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_UTIL_H_
