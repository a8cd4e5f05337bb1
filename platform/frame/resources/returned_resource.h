#ifndef PLATFORM_FRAME_RESOURCES_RETURNED_RESOURCE_H_
#define PLATFORM_FRAME_RESOURCES_RETURNED_RESOURCE_H_

#include "platform/frame/ids/resource_id.h"
#include "platform/gfx/gpu_fence_handle.h"
#include "platform/gpu/sync_token.h"

namespace loom {

// A resource given back to the client that lent it. The client must wait for `sync_token`
// (and `release_fence`, when set) before it reuses the resource. Move-only, for the fence.
struct ReturnedResource {
  ReturnedResource() = default;
  ReturnedResource(ResourceId id, const gpu::SyncToken& sync_token, int count, bool lost)
      : id(id), sync_token(sync_token), count(count), lost(lost) {}
  ReturnedResource(ReturnedResource&&) = default;
  ReturnedResource& operator=(ReturnedResource&&) = default;

  ResourceId id;
  gpu::SyncToken sync_token;
  gfx::GpuFenceHandle release_fence;
  // How many of the client's lendings of the resource this return settles.
  int count = 0;
  // The content did not survive (for example the GPU context was lost).
  bool lost = false;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_RESOURCES_RETURNED_RESOURCE_H_
