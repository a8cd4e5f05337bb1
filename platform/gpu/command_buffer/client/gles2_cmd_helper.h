#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_CMD_HELPER_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_CMD_HELPER_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/base/trace_event/memory_dump_request_args.h"
#include "platform/base/trace_event/process_memory_dump.h"
#include "platform/gpu/command_buffer/common/command_buffer.h"
#include "platform/gpu/context_result.h"

namespace gpu {
namespace gles2 {

// The client's end of a command buffer: holds the ring buffer that the command stream is
// written through. The command buffer must outlive it.
class LOOM_PLATFORM_EXPORT GLES2CmdHelper {
 public:
  explicit GLES2CmdHelper(CommandBuffer* command_buffer);
  GLES2CmdHelper(const GLES2CmdHelper&) = delete;
  GLES2CmdHelper& operator=(const GLES2CmdHelper&) = delete;
  ~GLES2CmdHelper();

  // Sets up a ring buffer of `ring_buffer_size` bytes. A transient failure when the context is
  // lost, fatal when the command buffer refuses the size.
  [[nodiscard]] ContextResult Initialize(uint32_t ring_buffer_size);

  CommandBuffer* command_buffer() const { return command_buffer_; }
  // 0 before a successful Initialize.
  uint32_t ring_buffer_size() const { return ring_buffer_size_; }

  // The ring buffer, as "gpu/command_buffer_memory/buffer_<id>".
  bool OnMemoryDump(const base::trace_event::MemoryDumpArgs& args,
                    base::trace_event::ProcessMemoryDump* pmd);

 private:
  CommandBuffer* const command_buffer_;
  int32_t ring_buffer_id_ = -1;
  uint32_t ring_buffer_size_ = 0;
};

}  // namespace gles2

// Why the command buffer refused memory: lost (try again) or an impossible request.
ContextResult ResultOfRefusedMemory(CommandBuffer* command_buffer);

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_CMD_HELPER_H_
