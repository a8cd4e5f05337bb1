/*
 * Ties the ring buffer's lifetime to the helper: Initialize obtains it from the command buffer as
 * a transfer buffer, and the destructor gives it back. A negative id means there is no buffer,
 * which the destructor and the memory dump both check.
 */
#include "platform/gpu/command_buffer/client/gles2_cmd_helper.h"

#include <string>

#include "platform/base/trace_event/memory_allocator_dump.h"

namespace gpu {

// Reads the command buffer's state as it is now, so call it straight after the refusal. Any state
// other than a lost context, even one without an error, counts as fatal.
ContextResult ResultOfRefusedMemory(CommandBuffer* command_buffer) {
  return command_buffer->GetLastState().error == error::kLostContext
             ? ContextResult::kTransientFailure
             : ContextResult::kFatalFailure;
}

namespace gles2 {

GLES2CmdHelper::GLES2CmdHelper(CommandBuffer* command_buffer) : command_buffer_(command_buffer) {}

GLES2CmdHelper::~GLES2CmdHelper() {
  if (ring_buffer_id_ >= 0) command_buffer_->DestroyTransferBuffer(ring_buffer_id_);
}

ContextResult GLES2CmdHelper::Initialize(uint32_t ring_buffer_size) {
  if (!command_buffer_->CreateTransferBuffer(ring_buffer_size, &ring_buffer_id_))
    return ResultOfRefusedMemory(command_buffer_);
  ring_buffer_size_ = ring_buffer_size;
  return ContextResult::kSuccess;
}

bool GLES2CmdHelper::OnMemoryDump(const base::trace_event::MemoryDumpArgs& /*args*/,
                                  base::trace_event::ProcessMemoryDump* pmd) {
  // Having no buffer to report still counts as a successful dump.
  if (ring_buffer_id_ < 0) return true;
  base::trace_event::MemoryAllocatorDump* dump = pmd->CreateAllocatorDump(
      "gpu/command_buffer_memory/buffer_" + std::to_string(ring_buffer_id_));
  if (dump) {
    dump->AddScalar(base::trace_event::MemoryAllocatorDump::kNameSize,
                    base::trace_event::MemoryAllocatorDump::kUnitsBytes, ring_buffer_size_);
  }
  return true;
}

}  // namespace gles2
}  // namespace gpu
