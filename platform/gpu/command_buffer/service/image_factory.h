#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_IMAGE_FACTORY_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_IMAGE_FACTORY_H_

#include "platform/base/memory/scoped_refptr.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "platform/gpu/command_buffer/service/shared_image/memory_image.h"

namespace gpu {

// Makes the images that show a plane of a client's GPU memory buffer.
class ImageFactory {
 public:
  virtual ~ImageFactory() = default;

  // Null when the handle does not hold such a buffer or has no such plane.
  virtual base::scoped_refptr<MemoryImage> CreateImageForGpuMemoryBuffer(
      gfx::GpuMemoryBufferHandle handle, const gfx::Size& size, gfx::BufferFormat format,
      gfx::BufferPlane plane, int client_id, SurfaceHandle surface_handle) = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_IMAGE_FACTORY_H_
