#ifndef PLATFORM_GPU_IPC_COMMON_GPU_MEMORY_BUFFER_IMPL_H_
#define PLATFORM_GPU_IPC_COMMON_GPU_MEMORY_BUFFER_IMPL_H_

#include <cstddef>
#include <memory>

#include "platform/base/callback.h"
#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/platform_export.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/gpu/sync_token.h"

namespace gpu {

// A GPU memory buffer of a client. Its destruction tells the owner of the memory, with the
// token after which the GPU no longer reads it.
class LOOM_PLATFORM_EXPORT GpuMemoryBufferImpl : public gfx::GpuMemoryBuffer {
 public:
  using DestructionCallback = base::OnceCallback<void(const SyncToken&)>;

  GpuMemoryBufferImpl(const GpuMemoryBufferImpl&) = delete;
  GpuMemoryBufferImpl& operator=(const GpuMemoryBufferImpl&) = delete;
  ~GpuMemoryBufferImpl() override;

  gfx::Size GetSize() const override { return size_; }
  gfx::BufferFormat GetFormat() const override { return format_; }
  gfx::GpuMemoryBufferId GetId() const override { return id_; }

  void set_destruction_sync_token(const SyncToken& sync_token) {
    destruction_sync_token_ = sync_token;
  }

 protected:
  GpuMemoryBufferImpl(gfx::GpuMemoryBufferId id, const gfx::Size& size, gfx::BufferFormat format,
                      DestructionCallback callback);

 private:
  const gfx::GpuMemoryBufferId id_;
  const gfx::Size size_;
  const gfx::BufferFormat format_;
  DestructionCallback callback_;
  SyncToken destruction_sync_token_;
};

// A buffer in shared memory, its planes one after another from the handle's offset (only a
// single-plane buffer may have rows longer than its pixels need).
class GpuMemoryBufferImplSharedMemory : public GpuMemoryBufferImpl {
 public:
  // No side of a buffer is longer: every plane of a valid buffer fits a texture, and its
  // sizes fit an int however they are rounded.
  static constexpr int kMaxBufferDimension = 16384;

  // A handle over new shared memory holding the buffer; empty when the size does not fit.
  static gfx::GpuMemoryBufferHandle CreateGpuMemoryBuffer(gfx::GpuMemoryBufferId id,
                                                          const gfx::Size& size,
                                                          gfx::BufferFormat format,
                                                          gfx::BufferUsage usage);
  // Whether a buffer of `size` may be made: not empty, no side over kMaxBufferDimension.
  static bool IsSizeValidForFormat(const gfx::Size& size, gfx::BufferFormat format);
  // Whether the handle's memory holds such a buffer at its offset and stride: handles come
  // from other processes, so nothing is mapped before this holds.
  static bool IsHandleValid(const gfx::GpuMemoryBufferHandle& handle, const gfx::Size& size,
                            gfx::BufferFormat format);
  // Null for an invalid handle.
  static std::unique_ptr<GpuMemoryBufferImplSharedMemory> CreateFromHandle(
      gfx::GpuMemoryBufferHandle handle, const gfx::Size& size, gfx::BufferFormat format,
      gfx::BufferUsage usage, DestructionCallback callback);

  ~GpuMemoryBufferImplSharedMemory() override;

  bool Map() override;
  void* memory(size_t plane) override;
  void Unmap() override;
  int stride(size_t plane) const override;
  gfx::GpuMemoryBufferType GetType() const override { return gfx::SHARED_MEMORY_BUFFER; }
  gfx::GpuMemoryBufferHandle CloneHandle() const override;

 private:
  GpuMemoryBufferImplSharedMemory(gfx::GpuMemoryBufferId id, const gfx::Size& size,
                                  gfx::BufferFormat format, DestructionCallback callback,
                                  base::UnsafeSharedMemoryRegion region, uint32_t offset,
                                  uint32_t stride);

  base::UnsafeSharedMemoryRegion region_;
  const uint32_t offset_;
  const uint32_t stride_;
  base::WritableSharedMemoryMapping mapping_;
  int map_count_ = 0;
};

// Makes client-side buffer objects from handles. On this platform shared memory is the only
// kind of buffer.
class LOOM_PLATFORM_EXPORT GpuMemoryBufferSupport {
 public:
  GpuMemoryBufferSupport() = default;
  GpuMemoryBufferSupport(const GpuMemoryBufferSupport&) = delete;
  GpuMemoryBufferSupport& operator=(const GpuMemoryBufferSupport&) = delete;

  // Null for a handle of another kind or one that does not hold the buffer.
  std::unique_ptr<GpuMemoryBufferImpl> CreateGpuMemoryBufferImplFromHandle(
      gfx::GpuMemoryBufferHandle handle, const gfx::Size& size, gfx::BufferFormat format,
      gfx::BufferUsage usage, GpuMemoryBufferImpl::DestructionCallback callback);
};

}  // namespace gpu

#endif  // PLATFORM_GPU_IPC_COMMON_GPU_MEMORY_BUFFER_IMPL_H_
