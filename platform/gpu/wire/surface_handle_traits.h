/*
 * Carries a surface handle between processes as an unsigned 64-bit integer. The sending side
 * converts it through surface_handle(), and the receiving side casts it back in Read, which
 * succeeds whatever number arrived.
 */
#ifndef PLATFORM_GPU_WIRE_SURFACE_HANDLE_TRAITS_H_
#define PLATFORM_GPU_WIRE_SURFACE_HANDLE_TRAITS_H_

#include <cstdint>

#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "platform/gpu/wire/surface_handle.weft-shared.h"

namespace weft {

template <>
struct StructTraits<gpu::wire::SurfaceHandleDataView, gpu::SurfaceHandle> {
  static uint64_t surface_handle(gpu::SurfaceHandle input) { return input; }
  static bool Read(gpu::wire::SurfaceHandleDataView data, gpu::SurfaceHandle* output) {
    *output = static_cast<gpu::SurfaceHandle>(data.surface_handle());
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_GPU_WIRE_SURFACE_HANDLE_TRAITS_H_
