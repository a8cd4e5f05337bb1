#ifndef PLATFORM_GPU_COMMAND_BUFFER_ID_H_
#define PLATFORM_GPU_COMMAND_BUFFER_ID_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/base/types/id_type.h"

namespace gpu {

// Which id space a command-buffer id (and so a sync token) belongs to. Held in 8 bits.
enum class CommandBufferNamespace : int8_t {
  kInvalid = -1,
  kGpuIo = 0,
  kGpuChannel = 1,
  // Streams that run inside the GPU service itself, such as the display's own sequence.
  kInProcess = 2,
};

class CommandBufferIdTypeMarker;
using CommandBufferId = base::IdType<CommandBufferIdTypeMarker, uint64_t, 0>;

// The id of a new stream of the kInProcess namespace: the one source of those ids, so that no
// two streams of this process share one.
LOOM_PLATFORM_EXPORT CommandBufferId NextInProcessCommandBufferId();

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_ID_H_
