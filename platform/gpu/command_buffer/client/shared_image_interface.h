#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_SHARED_IMAGE_INTERFACE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_SHARED_IMAGE_INTERFACE_H_

#include <cstdint>

#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/sync_token.h"

namespace loom {
enum ResourceFormat : int32_t;
}  // namespace loom

enum GrSurfaceOrigin : int;
enum SkAlphaType : int;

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
  virtual SyncToken GenerateUnverifiedSyncToken() = 0;
  // The image goes once the work before `sync_token` is done.
  virtual void DestroySharedImage(const SyncToken& sync_token, const Mailbox& mailbox) = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_SHARED_IMAGE_INTERFACE_H_
