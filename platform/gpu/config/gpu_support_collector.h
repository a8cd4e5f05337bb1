#ifndef PLATFORM_GPU_CONFIG_GPU_SUPPORT_COLLECTOR_H_
#define PLATFORM_GPU_CONFIG_GPU_SUPPORT_COLLECTOR_H_

#include <cstdint>

#include "platform/base/callback.h"
#include "platform/base/platform_export.h"
#include "platform/gpu/dx_diag_node.h"
#include "platform/gpu/gpu_info.h"

// What the system's other graphics stacks offer: the DirectX diagnostics tree and the
// Direct3D 12 and Vulkan versions. DirectX does not exist here, so its answers say "none"
// unless a test scripts them; the Vulkan version is the driver's. Safe to call from any thread.
namespace gpu {

// Adds what the diagnostics report to `output`; false when they cannot be read, leaving
// whatever was added before the failure.
[[nodiscard]] LOOM_PLATFORM_EXPORT bool GetDxDiagnostics(DxDiagNode* output);

// The Direct3D 12 feature level of the GPU and the highest shader model it runs; 0 for none.
LOOM_PLATFORM_EXPORT void GetGpuSupportedD3D12Version(uint32_t* d3d12_feature_level,
                                                      uint32_t* highest_shader_model_version);

// The Vulkan API version that `gpu_device` supports, 0 for none: the driver's version when its
// device has the same vendor and device ids.
LOOM_PLATFORM_EXPORT uint32_t GetGpuSupportedVulkanVersion(const GPUInfo::GPUDevice& gpu_device);

// Scripted answers; a null callback restores the system's answer.
void SetDxDiagnosticsForTesting(base::RepeatingCallback<bool(DxDiagNode*)> collector);
void SetGpuSupportedD3D12VersionForTesting(uint32_t d3d12_feature_level,
                                           uint32_t highest_shader_model_version);
void SetGpuSupportedVulkanVersionForTesting(
    base::RepeatingCallback<uint32_t(const GPUInfo::GPUDevice&)> collector);

}  // namespace gpu

#endif  // PLATFORM_GPU_CONFIG_GPU_SUPPORT_COLLECTOR_H_
