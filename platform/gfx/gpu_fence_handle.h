#ifndef PLATFORM_GFX_GPU_FENCE_HANDLE_H_
#define PLATFORM_GFX_GPU_FENCE_HANDLE_H_

#include "platform/base/memory/scoped_fd.h"
#include "platform/base/platform_export.h"

namespace gfx {

// Owns the platform object of a GPU fence: on Linux a file descriptor that becomes readable
// once the fence signals (a sync file or any other pollable descriptor). Move-only; Clone()
// duplicates the descriptor. The default value is null.
class LOOM_PLATFORM_EXPORT GpuFenceHandle {
 public:
  GpuFenceHandle();
  // An invalid descriptor gives a null handle.
  explicit GpuFenceHandle(base::ScopedFD fd);
  GpuFenceHandle(GpuFenceHandle&& other);
  GpuFenceHandle& operator=(GpuFenceHandle&& other);
  GpuFenceHandle(const GpuFenceHandle&) = delete;
  GpuFenceHandle& operator=(const GpuFenceHandle&) = delete;
  ~GpuFenceHandle();

  bool is_null() const { return !fd_.is_valid(); }
  // A handle to the same fence with its own descriptor; null when this one is null or the
  // descriptor cannot be duplicated.
  GpuFenceHandle Clone() const;

  // The descriptor, still owned by the handle; -1 when null.
  int fd() const { return fd_.get(); }
  // Gives up the descriptor and leaves the handle null.
  base::ScopedFD TakeFd();

 private:
  base::ScopedFD fd_;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_GPU_FENCE_HANDLE_H_
