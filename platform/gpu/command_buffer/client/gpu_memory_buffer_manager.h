#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GPU_MEMORY_BUFFER_MANAGER_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GPU_MEMORY_BUFFER_MANAGER_H_

#include <cstdint>
#include <memory>

#include "platform/base/callback.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/platform_export.h"
#include "platform/base/unguessable_token.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/gpu/sync_token.h"
#include "platform/win/windef.h"

namespace base {
class WaitableEvent;
namespace trace_event {
class ProcessMemoryDump;
}
}  // namespace base

namespace gpu {

// Allocates GPU memory buffers for its users.
class LOOM_PLATFORM_EXPORT GpuMemoryBufferManager {
 public:
  // What a manager remembers of one buffer it allocated, for memory dumps.
  class AllocatedBufferInfo {
   public:
    AllocatedBufferInfo(const gfx::GpuMemoryBufferHandle& handle, const gfx::Size& size,
                        gfx::BufferFormat format);

    // Adds the buffer's dump under the client; false when its size cannot be figured.
    bool OnMemoryDump(base::trace_event::ProcessMemoryDump* pmd, int client_id,
                      uint64_t client_tracing_process_id) const;

    gfx::GpuMemoryBufferId buffer_id() const { return buffer_id_; }

   private:
    gfx::GpuMemoryBufferId buffer_id_;
    gfx::GpuMemoryBufferType type_;
    gfx::Size size_;
    gfx::BufferFormat format_;
    base::UnguessableToken shared_memory_guid_;
  };

  virtual ~GpuMemoryBufferManager() = default;

  // Null when the buffer cannot be made.
  virtual std::unique_ptr<gfx::GpuMemoryBuffer> CreateGpuMemoryBuffer(
      const gfx::Size& size, gfx::BufferFormat format, gfx::BufferUsage usage, HWND surface_handle,
      base::WaitableEvent* shutdown_event) = 0;
  // The buffer is freed only once the GPU has passed `sync_token`.
  virtual void SetDestructionSyncToken(gfx::GpuMemoryBuffer* buffer,
                                       const SyncToken& sync_token) = 0;
  virtual void CopyGpuMemoryBufferAsync(gfx::GpuMemoryBufferHandle buffer_handle,
                                        base::UnsafeSharedMemoryRegion memory_region,
                                        base::OnceCallback<void(bool)> callback) = 0;
  virtual bool CopyGpuMemoryBufferSync(gfx::GpuMemoryBufferHandle buffer_handle,
                                       base::UnsafeSharedMemoryRegion memory_region) = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GPU_MEMORY_BUFFER_MANAGER_H_
