#ifndef PLATFORM_GFX_GPU_FENCE_H_
#define PLATFORM_GFX_GPU_FENCE_H_

#include "platform/base/platform_export.h"
#include "platform/gfx/gpu_fence_handle.h"

namespace gfx {

// A GPU fence that the CPU can wait on.
class LOOM_PLATFORM_EXPORT GpuFence {
 public:
  explicit GpuFence(GpuFenceHandle handle);
  GpuFence(const GpuFence&) = delete;
  GpuFence& operator=(const GpuFence&) = delete;
  ~GpuFence();

  const GpuFenceHandle& GetGpuFenceHandle() const { return handle_; }

  // Blocks until the fence signals. Returns at once for a null fence, and when the descriptor
  // cannot be waited on (the fence is then treated as signalled).
  void Wait();

 private:
  GpuFenceHandle handle_;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_GPU_FENCE_H_
