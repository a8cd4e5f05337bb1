#ifndef PLATFORM_GFX_GPU_MEMORY_BUFFER_H_
#define PLATFORM_GFX_GPU_MEMORY_BUFFER_H_

#include <cstddef>
#include <cstdint>

#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/platform_export.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/generic_shared_memory_id.h"
#include "platform/gfx/geometry/size.h"

namespace gfx {

using GpuMemoryBufferId = GenericSharedMemoryId;

enum GpuMemoryBufferType {
  EMPTY_BUFFER,
  SHARED_MEMORY_BUFFER,
  GPU_MEMORY_BUFFER_TYPE_LAST = SHARED_MEMORY_BUFFER,
};

// What another process needs to reach a GPU memory buffer. Move-only; Clone() shares the
// same memory through a duplicated region.
struct LOOM_PLATFORM_EXPORT GpuMemoryBufferHandle {
  GpuMemoryBufferHandle();
  explicit GpuMemoryBufferHandle(base::UnsafeSharedMemoryRegion region);
  GpuMemoryBufferHandle(GpuMemoryBufferHandle&& other);
  GpuMemoryBufferHandle& operator=(GpuMemoryBufferHandle&& other);
  GpuMemoryBufferHandle(const GpuMemoryBufferHandle&) = delete;
  GpuMemoryBufferHandle& operator=(const GpuMemoryBufferHandle&) = delete;
  ~GpuMemoryBufferHandle();

  // An empty handle when the region cannot be duplicated.
  GpuMemoryBufferHandle Clone() const;
  bool is_null() const { return type == EMPTY_BUFFER; }

  GpuMemoryBufferType type = EMPTY_BUFFER;
  GpuMemoryBufferId id;
  // Where the pixels start within the region, and the bytes per row.
  uint32_t offset = 0;
  uint32_t stride = 0;
  base::UnsafeSharedMemoryRegion region;
};

// A buffer that both the CPU and the GPU can reach.
class GpuMemoryBuffer {
 public:
  virtual ~GpuMemoryBuffer() = default;

  // Makes the planes readable and writable by the CPU; false when that fails.
  virtual bool Map() = 0;
  // The start of `plane`; only between Map() and Unmap().
  virtual void* memory(size_t plane) = 0;
  virtual void Unmap() = 0;

  virtual Size GetSize() const = 0;
  virtual BufferFormat GetFormat() const = 0;
  // Bytes per row of `plane`.
  virtual int stride(size_t plane) const = 0;
  virtual GpuMemoryBufferId GetId() const = 0;
  virtual GpuMemoryBufferType GetType() const = 0;
  virtual GpuMemoryBufferHandle CloneHandle() const = 0;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_GPU_MEMORY_BUFFER_H_
