/*
 * Describes an allocated buffer in memory dumps from a few values copied out of its handle,
 * without holding the buffer itself. The byte size is worked out from size and format at each
 * dump.
 */
#include "platform/gpu/command_buffer/client/gpu_memory_buffer_manager.h"

#include <string>

#include "platform/base/trace_event/memory_allocator_dump.h"
#include "platform/base/trace_event/process_memory_dump.h"
#include "platform/gfx/buffer_format_util.h"

namespace gpu {

GpuMemoryBufferManager::AllocatedBufferInfo::AllocatedBufferInfo(
    const gfx::GpuMemoryBufferHandle& handle, const gfx::Size& size, gfx::BufferFormat format)
    : buffer_id_(handle.id),
      type_(handle.type),
      size_(size),
      format_(format),
      shared_memory_guid_(handle.region.GetGUID()) {}

bool GpuMemoryBufferManager::AllocatedBufferInfo::OnMemoryDump(
    base::trace_event::ProcessMemoryDump* pmd, int client_id,
    uint64_t client_tracing_process_id) const {
  size_t buffer_size = 0;
  // Checked before the dump is created, so a failure leaves no entry without a size.
  if (!gfx::BufferSizeForBufferFormatChecked(size_, format_, &buffer_size))
    return false;
  base::trace_event::MemoryAllocatorDump* dump =
      pmd->CreateAllocatorDump("gpumemorybuffer/client_" + std::to_string(client_id) + "/buffer_" +
                               std::to_string(buffer_id_.id));
  if (!dump)
    return false;
  dump->AddScalar(base::trace_event::MemoryAllocatorDump::kNameSize,
                  base::trace_event::MemoryAllocatorDump::kUnitsBytes, buffer_size);
  // The edge ties this dump to the shared region's GUID, so that memory which other dumps also
  // report is not counted twice.
  if (type_ == gfx::SHARED_MEMORY_BUFFER && !shared_memory_guid_.is_empty())
    pmd->CreateSharedMemoryOwnershipEdge(dump->guid(), shared_memory_guid_, 0);
  return true;
}

}  // namespace gpu
