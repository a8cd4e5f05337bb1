#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_BUFFER_PLANE_PIXELS_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_BUFFER_PLANE_PIXELS_H_

#include <cstddef>
#include <cstdint>

#include "platform/gfx/buffer_types.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/skia/sk_bitmap.h"

namespace gpu {

// The size of `plane` of a buffer of `size`; empty for a plane the format does not have.
// DEFAULT is the whole of a single-plane buffer; Y, UV, U and V are the planes of the YUV
// formats.
gfx::Size PlaneSize(const gfx::Size& size, gfx::BufferFormat format, gfx::BufferPlane plane);
// Which plane of the buffer's memory `plane` is, or -1.
int PlaneIndex(gfx::BufferFormat format, gfx::BufferPlane plane);

// Copies `plane` of a mapped buffer into `out` as 32-bit pixels in the platform's order, as a
// GPU would sample it: one- and two-channel planes fill red (and green) with opaque alpha. The
// channels keep the buffer's values, alpha applied or not as its client stored them. `out` must
// be allocated at the plane's size. False for a plane the format does not have.
[[nodiscard]] bool CopyPlaneToN32(const uint8_t* memory, size_t stride, gfx::BufferFormat format,
                                  gfx::BufferPlane plane, SkBitmap* out);

// Reads `plane` of the shared-memory buffer behind `handle` into `out` (allocated here). False
// when the handle does not hold such a buffer or the format has no such plane.
[[nodiscard]] bool ReadBufferPlane(const gfx::GpuMemoryBufferHandle& handle, const gfx::Size& size,
                                   gfx::BufferFormat format, gfx::BufferPlane plane, SkBitmap* out);

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_BUFFER_PLANE_PIXELS_H_
