/*
 * Holds at most one transfer buffer, obtained from the helper's command buffer and given back on
 * re-initialization or destruction.
 */
#include "platform/gpu/command_buffer/client/transfer_buffer.h"

#include <algorithm>

namespace gpu {

TransferBuffer::TransferBuffer(gles2::GLES2CmdHelper* helper) : helper_(helper) {}

TransferBuffer::~TransferBuffer() { Free(); }

ContextResult TransferBuffer::Initialize(uint32_t start_size, uint32_t min_size,
                                         uint32_t max_size) {
  Free();
  CommandBuffer* command_buffer = helper_->command_buffer();
  // Halve the request until it is granted or falls below the minimum.
  for (uint32_t size = std::min(start_size, max_size); size >= min_size && size > 0; size /= 2) {
    buffer_ = command_buffer->CreateTransferBuffer(size, &buffer_id_);
    if (buffer_) {
      size_ = size;
      return ContextResult::kSuccess;
    }
    if (command_buffer->GetLastState().error == error::kLostContext) break;
  }
  return ResultOfRefusedMemory(command_buffer);
}

void TransferBuffer::Free() {
  // Lets Initialize and the destructor call this when nothing is held.
  if (!buffer_) return;
  helper_->command_buffer()->DestroyTransferBuffer(buffer_id_);
  buffer_ = nullptr;
  buffer_id_ = -1;
  size_ = 0;
}

}  // namespace gpu
