#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_SHARED_IMAGE_INTERFACE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_SHARED_IMAGE_INTERFACE_H_

#include <cstdint>

#include "platform/gfx/color_space.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_color_type.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/gpu/command_buffer/common/resource_format_forward.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/sync_token.h"


namespace gpu {

// Creates and destroys images that the GPU side shares between its users by mailbox.
class SharedImageInterface {
 public:
  virtual ~SharedImageInterface() = default;

  // `usage` is a set of SharedImageUsage bits.
  virtual Mailbox CreateSharedImage(loom::ResourceFormat format, const gfx::Size& size,
                                    const gfx::ColorSpace& color_space,
                                    GrSurfaceOrigin surface_origin, SkAlphaType alpha_type,
                                    uint32_t usage, SurfaceHandle surface_handle) = 0;
  // An image of `plane` of a client's GPU memory buffer, holding the buffer's pixels as they
  // are when the image is made.
  virtual Mailbox CreateSharedImage(gfx::GpuMemoryBuffer* gpu_memory_buffer,
                                    gfx::BufferPlane plane, const gfx::ColorSpace& color_space,
                                    GrSurfaceOrigin surface_origin, SkAlphaType alpha_type,
                                    uint32_t usage) = 0;
  virtual SyncToken GenerateUnverifiedSyncToken() = 0;
  // The image goes once the work before `sync_token` is done.
  virtual void DestroySharedImage(const SyncToken& sync_token, const Mailbox& mailbox) = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_SHARED_IMAGE_INTERFACE_H_
