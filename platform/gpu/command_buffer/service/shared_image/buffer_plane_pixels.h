#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_BUFFER_PLANE_PIXELS_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_BUFFER_PLANE_PIXELS_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_pixmap.h"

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

// One plane of a shared-memory buffer, mapped while this lives: the memory an image made over
// the plane shares with the buffer, so that what the GPU draws into the image reaches whoever
// maps the buffer.
class BufferPlaneMemory {
 public:
  // Null when the handle does not hold such a buffer, the format has no such plane or the
  // memory cannot be mapped.
  static std::unique_ptr<BufferPlaneMemory> Map(const gfx::GpuMemoryBufferHandle& handle,
                                                const gfx::Size& size, gfx::BufferFormat format,
                                                gfx::BufferPlane plane);
  BufferPlaneMemory(const BufferPlaneMemory&) = delete;
  BufferPlaneMemory& operator=(const BufferPlaneMemory&) = delete;
  ~BufferPlaneMemory();

  const gfx::Size& plane_size() const { return plane_size_; }
  // The plane as CopyPlaneToN32 gives it, into `out`: allocated here unless it already has
  // 32-bit pixels of the plane's size.
  [[nodiscard]] bool Read(SkBitmap* out) const;
  // Stores 32-bit pixels of the plane's size, laid out as Read gives them, into the plane.
  void Write(const SkPixmap& pixels);

 private:
  BufferPlaneMemory(base::WritableSharedMemoryMapping mapping, uint8_t* memory, size_t stride,
                    gfx::BufferFormat format, gfx::BufferPlane plane, const gfx::Size& plane_size);

  const base::WritableSharedMemoryMapping mapping_;
  uint8_t* const memory_;
  const size_t stride_;
  const gfx::BufferFormat format_;
  const gfx::BufferPlane plane_;
  const gfx::Size plane_size_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_BUFFER_PLANE_PIXELS_H_
