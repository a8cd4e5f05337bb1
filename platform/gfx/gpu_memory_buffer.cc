/*
 * Builds buffer handles whose type follows from the region's validity, and clones them by
 * duplicating the region.
 */
#include "platform/gfx/gpu_memory_buffer.h"

#include <utility>

namespace gfx {

GpuMemoryBufferHandle::GpuMemoryBufferHandle() = default;

// `type` must stay declared before `region`: members initialize in that order, and `type` reads
// the parameter before it is moved from.
GpuMemoryBufferHandle::GpuMemoryBufferHandle(base::UnsafeSharedMemoryRegion region)
    : type(region.IsValid() ? SHARED_MEMORY_BUFFER : EMPTY_BUFFER), region(std::move(region)) {}

GpuMemoryBufferHandle::GpuMemoryBufferHandle(GpuMemoryBufferHandle&& other) = default;

GpuMemoryBufferHandle& GpuMemoryBufferHandle::operator=(GpuMemoryBufferHandle&& other) = default;

GpuMemoryBufferHandle::~GpuMemoryBufferHandle() = default;

GpuMemoryBufferHandle GpuMemoryBufferHandle::Clone() const {
  if (type != SHARED_MEMORY_BUFFER) return GpuMemoryBufferHandle();
  GpuMemoryBufferHandle clone(region.Duplicate());
  // Duplication failed, so the id and layout stay at their defaults.
  if (clone.is_null()) return clone;
  clone.id = id;
  clone.offset = offset;
  clone.stride = stride;
  return clone;
}

}  // namespace gfx
