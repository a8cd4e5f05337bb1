#ifndef PLATFORM_GPU_COMMAND_BUFFER_COMMON_SURFACE_HANDLE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_COMMON_SURFACE_HANDLE_H_

#include <cstdint>

namespace gpu {

// The native window a GPU surface presents into.
using SurfaceHandle = uintptr_t;
constexpr SurfaceHandle kNullSurfaceHandle = 0;

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_COMMON_SURFACE_HANDLE_H_
