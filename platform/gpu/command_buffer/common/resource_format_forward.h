#ifndef PLATFORM_GPU_COMMAND_BUFFER_COMMON_RESOURCE_FORMAT_FORWARD_H_
#define PLATFORM_GPU_COMMAND_BUFFER_COMMON_RESOURCE_FORMAT_FORWARD_H_

#include <cstdint>

// The pixel format of a resource belongs to the compositor-frame types, above this library: it
// passes through here as an opaque value.
namespace loom {
enum ResourceFormat : int32_t;
}  // namespace loom

#endif  // PLATFORM_GPU_COMMAND_BUFFER_COMMON_RESOURCE_FORMAT_FORWARD_H_
