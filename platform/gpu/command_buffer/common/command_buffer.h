#ifndef PLATFORM_GPU_COMMAND_BUFFER_COMMON_COMMAND_BUFFER_H_
#define PLATFORM_GPU_COMMAND_BUFFER_COMMON_COMMAND_BUFFER_H_

#include <cstdint>

#include "platform/gpu/error.h"

namespace gpu {

// The service end of a GPU context's command stream, as its client sees it: the stream's state
// and the memory the two sides share.
class CommandBuffer {
 public:
  struct State {
    error::Error error = error::kNoError;
    // Meaningful once `error` is kLostContext.
    error::ContextLostReason context_lost_reason = error::kUnknown;
  };

  // The memory one buffer may hold at most.
  static constexpr uint32_t kMaxTransferBufferSize = 256 * 1024 * 1024;

  virtual ~CommandBuffer() = default;

  virtual State GetLastState() = 0;

  // `size` bytes of zeroed memory that both sides reach under `*id`, owned by the command buffer
  // until destroyed; null (and `*id` -1) for a size of 0 or above kMaxTransferBufferSize, or
  // once the context is lost.
  virtual uint8_t* CreateTransferBuffer(uint32_t size, int32_t* id) = 0;
  // Unknown ids are ignored.
  virtual void DestroyTransferBuffer(int32_t id) = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_COMMON_COMMAND_BUFFER_H_
