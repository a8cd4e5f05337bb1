#ifndef PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_UTIL_H_
#define PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_UTIL_H_

#include <cstdint>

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

// Converts `width` x `height` 32-bit pixels (B, G, R, A in memory, or R, G, B, A when `rgba`;
// alpha ignored) into limited-range BT.709 luma at `y` and 4:2:0 chroma, U and V samples
// `chroma_step` bytes apart in their rows: 1 for I420's planes, 2 with `v` at `u` + 1 for NV12's
// interleaved plane. `pixels` is the image's first row and `stride` the step to the next,
// negative for rows stored bottom-up. The software output's conversion, vectorised; the last
// column and row of odd sizes form chroma blocks of their own. For outputs outside the platform
// library, which keeps its rasteriser's internals to itself.
LOOM_PLATFORM_EXPORT void ConvertToBt709Yuv420(const uint8_t* pixels, int stride, int width,
                                               int height, bool rgba, uint8_t* y, int y_stride,
                                               uint8_t* u, int u_stride, uint8_t* v, int v_stride,
                                               int chroma_step);

}  // namespace loom::copy_output

#endif  // PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_UTIL_H_
