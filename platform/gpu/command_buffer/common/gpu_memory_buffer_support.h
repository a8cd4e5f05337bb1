#ifndef PLATFORM_GPU_COMMAND_BUFFER_COMMON_GPU_MEMORY_BUFFER_SUPPORT_H_
#define PLATFORM_GPU_COMMAND_BUFFER_COMMON_GPU_MEMORY_BUFFER_SUPPORT_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gpu/capabilities.h"

namespace gpu {

// The GL texture target a buffer of this usage and format is bound to in a context with
// `capabilities`. Buffers here live in shared memory and are uploaded into ordinary 2D
// textures, whatever the usage.
LOOM_PLATFORM_EXPORT uint32_t GetBufferTextureTarget(gfx::BufferUsage usage,
                                                     gfx::BufferFormat format,
                                                     const Capabilities& capabilities);

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_COMMON_GPU_MEMORY_BUFFER_SUPPORT_H_
