/*
 * Creates GPU memory buffers through a factory in the same process and keeps a record of each
 * until it is destroyed. A buffer may be dropped on any thread: its callback returns to the thread
 * the manager was made on, waits there for the buffer's sync token, and only then erases the
 * record and tells the factory. The id given at creation links these steps. The lock guards the id
 * counter and the records, which creation, destruction and memory dumps share.
 */
#include "loom/service/gl/in_process_gpu_memory_buffer_manager.h"

#include <limits>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/base/trace_event/memory_dump_manager.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/ipc/service/gpu_memory_buffer_factory.h"

namespace loom {
namespace {

// Runs `callback` on `task_runner`'s thread: at once when already there, posted otherwise.
gpu::GpuMemoryBufferImpl::DestructionCallback RunOnThread(
    base::scoped_refptr<base::SingleThreadTaskRunner> task_runner,
    gpu::GpuMemoryBufferImpl::DestructionCallback callback) {
  return base::BindOnce(
      [](base::scoped_refptr<base::SingleThreadTaskRunner> task_runner,
         gpu::GpuMemoryBufferImpl::DestructionCallback callback, const gpu::SyncToken& token) {
        // Dropping a buffer on the manager's own thread starts its destruction before the drop
        // returns. On another thread the token is bound by value, because the reference need not
        // outlive this call.
        if (task_runner->BelongsToCurrentThread()) {
          std::move(callback).Run(token);
          return;
        }
        task_runner->PostTask(FROM_HERE, base::BindOnce(std::move(callback), token));
      },
      std::move(task_runner), std::move(callback));
}

}  // namespace

// Must run on a thread that has a task runner, as that thread becomes the one where buffers are
// destroyed and memory dumps are made.
InProcessGpuMemoryBufferManager::InProcessGpuMemoryBufferManager(
    gpu::GpuMemoryBufferFactory* gpu_memory_buffer_factory,
    gpu::SyncPointManager* sync_point_manager)
    : gpu_memory_buffer_factory_(gpu_memory_buffer_factory),
      sync_point_manager_(sync_point_manager),
      task_runner_(base::ThreadTaskRunnerHandle::Get()) {
  // Made once here and copied into each buffer's callback, so a buffer dropped after the manager
  // is gone calls nothing on it.
  weak_ptr_ = weak_factory_.GetWeakPtr();
  base::trace_event::MemoryDumpManager::GetInstance()->RegisterDumpProvider(
      this, "InProcessGpuMemoryBufferManager", task_runner_);
}

InProcessGpuMemoryBufferManager::~InProcessGpuMemoryBufferManager() {
  base::trace_event::MemoryDumpManager::GetInstance()->UnregisterDumpProvider(this);
}

std::unique_ptr<gfx::GpuMemoryBuffer> InProcessGpuMemoryBufferManager::CreateGpuMemoryBuffer(
    const gfx::Size& size, gfx::BufferFormat format, gfx::BufferUsage usage, HWND surface_handle,
    base::WaitableEvent* shutdown_event) {
  int id;
  {
    base::AutoLock hold(lock_);
    id = next_gpu_memory_id_++;
  }
  gfx::GpuMemoryBufferHandle handle = gpu_memory_buffer_factory_->CreateGpuMemoryBuffer(
      gfx::GpuMemoryBufferId(id), size, size, format, usage, client_id_,
      reinterpret_cast<gpu::SurfaceHandle>(surface_handle));
  // Has to be built before the handle is moved into the buffer below.
  AllocatedBufferInfo info(handle, size, format);
  auto callback = RunOnThread(
      task_runner_,
      base::BindOnce(&InProcessGpuMemoryBufferManager::ShouldDestroyGpuMemoryBuffer, weak_ptr_, id));
  std::unique_ptr<gpu::GpuMemoryBufferImpl> buffer =
      gpu_memory_buffer_support_.CreateGpuMemoryBufferImplFromHandle(std::move(handle), size,
                                                                     format, usage,
                                                                     std::move(callback));
  // Only a buffer that was really made is recorded; on failure the caller gets null and the dumps
  // list nothing for this id.
  if (buffer) {
    base::AutoLock hold(lock_);
    allocated_buffers_.emplace(id, std::move(info));
  }
  return buffer;
}

void InProcessGpuMemoryBufferManager::SetDestructionSyncToken(gfx::GpuMemoryBuffer* buffer,
                                                              const gpu::SyncToken& sync_token) {
  // Every buffer this manager hands out is one of its implementation objects.
  static_cast<gpu::GpuMemoryBufferImpl*>(buffer)->set_destruction_sync_token(sync_token);
}

void InProcessGpuMemoryBufferManager::CopyGpuMemoryBufferAsync(
    gfx::GpuMemoryBufferHandle buffer_handle, base::UnsafeSharedMemoryRegion memory_region,
    base::OnceCallback<void(bool)> callback) {
  // Copying is not offered here. The callback runs with false before this function returns, so the
  // caller must be ready for it during the call.
  std::move(callback).Run(false);
}

bool InProcessGpuMemoryBufferManager::CopyGpuMemoryBufferSync(
    gfx::GpuMemoryBufferHandle buffer_handle, base::UnsafeSharedMemoryRegion memory_region) {
  return false;
}

bool InProcessGpuMemoryBufferManager::OnMemoryDump(const base::trace_event::MemoryDumpArgs& args,
                                                   base::trace_event::ProcessMemoryDump* pmd) {
  const uint64_t tracing_process_id =
      base::trace_event::MemoryDumpManager::GetInstance()->GetTracingProcessId();
  // Held for the whole walk, so no record can come or go meanwhile. The first record that fails
  // ends the dump with false; with no records the result is true.
  base::AutoLock hold(lock_);
  for (const auto& [id, info] : allocated_buffers_) {
    if (!info.OnMemoryDump(pmd, client_id_, tracing_process_id))
      return false;
  }
  return true;
}

void InProcessGpuMemoryBufferManager::ShouldDestroyGpuMemoryBuffer(
    int id, const gpu::SyncToken& sync_token) {
  auto destroy =
      base::BindOnce(&InProcessGpuMemoryBufferManager::DestroyGpuMemoryBuffer, weak_ptr_, id);
  // When the wait is accepted, `destroy` runs on task_runner_ once the token is released. A false
  // result means there is nothing to wait for, so the buffer is destroyed right here instead.
  if (!sync_point_manager_->WaitNonThreadSafe(sync_token, gpu::SequenceId(),
                                              std::numeric_limits<uint32_t>::max(), task_runner_,
                                              std::move(destroy))) {
    DestroyGpuMemoryBuffer(id);
  }
}

void InProcessGpuMemoryBufferManager::DestroyGpuMemoryBuffer(int id) {
  {
    // Released before the factory is called, so the factory's work does not hold up creation or a
    // dump on another thread.
    base::AutoLock hold(lock_);
    allocated_buffers_.erase(id);
  }
  gpu_memory_buffer_factory_->DestroyGpuMemoryBuffer(gfx::GpuMemoryBufferId(id), client_id_);
}

}  // namespace loom
