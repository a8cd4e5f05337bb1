#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GR_CACHE_LIMITS_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GR_CACHE_LIMITS_H_

#include <cstddef>

#include "platform/base/platform_export.h"

namespace gpu {

// How much a Skia GPU context may cache, by the machine's physical memory: machines under
// 4 GiB get a quarter of the resource cache and of the glyph atlas.
LOOM_PLATFORM_EXPORT void DetermineGrCacheLimitsFromAvailableMemory(
    size_t* max_resource_cache_bytes, size_t* max_glyph_cache_texture_bytes);

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GR_CACHE_LIMITS_H_
