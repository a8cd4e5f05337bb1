#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_COMMAND_BUFFER_TASK_EXECUTOR_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_COMMAND_BUFFER_TASK_EXECUTOR_H_

#include <memory>

#include "platform/gpu/command_buffer/service/single_task_sequence.h"

namespace gpu {

// Runs the GPU work of in-process command buffers.
class CommandBufferTaskExecutor {
 public:
  virtual ~CommandBufferTaskExecutor() = default;

  // A new sequence of this executor's work.
  virtual std::unique_ptr<SingleTaskSequence> CreateSequence() = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_COMMAND_BUFFER_TASK_EXECUTOR_H_
