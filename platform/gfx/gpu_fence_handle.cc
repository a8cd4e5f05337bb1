/*
 * Moves, duplicates and releases the fence descriptor, leaving its closing to ScopedFD.
 */
#include "platform/gfx/gpu_fence_handle.h"

#include <fcntl.h>

#include <utility>

namespace gfx {

GpuFenceHandle::GpuFenceHandle() = default;

GpuFenceHandle::GpuFenceHandle(base::ScopedFD fd) : fd_(std::move(fd)) {}

GpuFenceHandle::GpuFenceHandle(GpuFenceHandle&& other) = default;

GpuFenceHandle& GpuFenceHandle::operator=(GpuFenceHandle&& other) = default;

GpuFenceHandle::~GpuFenceHandle() = default;

GpuFenceHandle GpuFenceHandle::Clone() const {
  if (is_null()) return GpuFenceHandle();
  // The duplicate closes on exec; if fcntl fails, its -1 makes the returned handle null.
  return GpuFenceHandle(base::ScopedFD(fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0)));
}

base::ScopedFD GpuFenceHandle::TakeFd() { return std::move(fd_); }

}  // namespace gfx
