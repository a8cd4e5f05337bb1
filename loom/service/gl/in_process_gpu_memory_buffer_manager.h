#ifndef LOOM_SERVICE_GL_IN_PROCESS_GPU_MEMORY_BUFFER_MANAGER_H_
#define LOOM_SERVICE_GL_IN_PROCESS_GPU_MEMORY_BUFFER_MANAGER_H_

#include <map>
#include <memory>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/thread_annotations.h"
#include "platform/base/trace_event/memory_dump_provider.h"
#include "platform/base/trace_event/memory_dump_request_args.h"
#include "platform/gpu/command_buffer/client/gpu_memory_buffer_manager.h"
#include "platform/gpu/ipc/common/gpu_memory_buffer_impl.h"

namespace gpu {
class GpuMemoryBufferFactory;
class SyncPointManager;
}  // namespace gpu

namespace loom {

// Allocates GPU memory buffers inside the GPU process, straight from the service's factory. A
// buffer is freed in the factory once its object is gone and the GPU has passed its destruction
// sync token. Lives on the thread that makes it, which frees the buffers; buffers may be made
// and their objects may die on any thread.
class InProcessGpuMemoryBufferManager : public gpu::GpuMemoryBufferManager,
                                        public base::trace_event::MemoryDumpProvider {
 public:
  InProcessGpuMemoryBufferManager(gpu::GpuMemoryBufferFactory* gpu_memory_buffer_factory,
                                  gpu::SyncPointManager* sync_point_manager);
  InProcessGpuMemoryBufferManager(const InProcessGpuMemoryBufferManager&) = delete;
  InProcessGpuMemoryBufferManager& operator=(const InProcessGpuMemoryBufferManager&) = delete;
  ~InProcessGpuMemoryBufferManager() override;

  // gpu::GpuMemoryBufferManager:
  std::unique_ptr<gfx::GpuMemoryBuffer> CreateGpuMemoryBuffer(
      const gfx::Size& size, gfx::BufferFormat format, gfx::BufferUsage usage, HWND surface_handle,
      base::WaitableEvent* shutdown_event) override;
  void SetDestructionSyncToken(gfx::GpuMemoryBuffer* buffer,
                               const gpu::SyncToken& sync_token) override;
  void CopyGpuMemoryBufferAsync(gfx::GpuMemoryBufferHandle buffer_handle,
                                base::UnsafeSharedMemoryRegion memory_region,
                                base::OnceCallback<void(bool)> callback) override;
  bool CopyGpuMemoryBufferSync(gfx::GpuMemoryBufferHandle buffer_handle,
                               base::UnsafeSharedMemoryRegion memory_region) override;

  // base::trace_event::MemoryDumpProvider:
  bool OnMemoryDump(const base::trace_event::MemoryDumpArgs& args,
                    base::trace_event::ProcessMemoryDump* pmd) override;

 private:
  void ShouldDestroyGpuMemoryBuffer(int id, const gpu::SyncToken& sync_token);
  void DestroyGpuMemoryBuffer(int id);

  gpu::GpuMemoryBufferSupport gpu_memory_buffer_support_;
  const int client_id_ = -1;
  gpu::GpuMemoryBufferFactory* const gpu_memory_buffer_factory_;
  gpu::SyncPointManager* const sync_point_manager_;
  const base::scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  // Guards the ids and the record of live buffers, which every thread that makes buffers uses.
  mutable base::Lock lock_;
  int next_gpu_memory_id_ GUARDED_BY(lock_) = 1;
  std::map<int, AllocatedBufferInfo> allocated_buffers_ GUARDED_BY(lock_);
  base::WeakPtr<InProcessGpuMemoryBufferManager> weak_ptr_;
  base::WeakPtrFactory<InProcessGpuMemoryBufferManager> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_GL_IN_PROCESS_GPU_MEMORY_BUFFER_MANAGER_H_
