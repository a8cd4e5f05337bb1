#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SKIA_UTILS_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SKIA_UTILS_H_

#include <cstdint>

#include "platform/base/callback.h"
#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/command_buffer/common/resource_format_forward.h"
#include "platform/gpu/command_buffer/service/feature_info.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_context_thread_safe_proxy.h"
#include "platform/skia/gr_types.h"

namespace gpu {

class SharedContextState;
class VulkanDeviceQueue;

// Describes a GL texture of the service to the Skia context behind `proxy`. The simulated GPU
// keeps every format as 32-bit pixels, so `resource_format` does not change the texture's
// format. False (and `result` left alone) for a texture without a name, of an empty size, of a
// target Skia cannot sample, or for an abandoned context.
[[nodiscard]] LOOM_PLATFORM_EXPORT bool GetGrBackendTexture(const gles2::FeatureInfo* feature_info,
                                                            uint32_t target, const gfx::Size& size,
                                                            uint32_t service_id,
                                                            loom::ResourceFormat resource_format,
                                                            GrContextThreadSafeProxy* proxy,
                                                            GrBackendTexture* result);

// Frees a texture made through the context state's Skia context and empties `texture`. With no
// Skia context left, the texture is only forgotten.
LOOM_PLATFORM_EXPORT void DeleteGrBackendTexture(SharedContextState* context_state,
                                                 GrBackendTexture* texture);

// Makes the flush described by `flush_info` run `task` once its GPU work is done, after the
// finished procedure it already had.
LOOM_PLATFORM_EXPORT void AddCleanupTaskForSkiaFlush(base::OnceClosure task,
                                                     GrFlushInfo* flush_info);

// Makes the flush described by `flush_info` clean up after the Vulkan work it submits to
// `device_queue` (null when the display does not draw with Vulkan).
LOOM_PLATFORM_EXPORT void AddVulkanCleanupTaskForSkiaFlush(VulkanDeviceQueue* device_queue,
                                                           GrFlushInfo* flush_info);

// Whether the next submit of Skia work to `device_queue` (null without Vulkan) must wait on
// the CPU until that work is done.
[[nodiscard]] LOOM_PLATFORM_EXPORT bool ShouldVulkanSyncCpuForSkiaSubmit(
    VulkanDeviceQueue* device_queue);

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SKIA_UTILS_H_
