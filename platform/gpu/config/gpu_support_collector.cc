/*
 * Answers questions about DirectX diagnostics, Direct3D 12 and Vulkan from one scripted state,
 * which the ForTesting setters fill and a lock guards. With nothing scripted, the diagnostics fail
 * and the Direct3D numbers are 0, while the Vulkan query turns to the driver's device info.
 */
#include "platform/gpu/config/gpu_support_collector.h"

#include <utility>

#include "platform/base/synchronization/lock.h"
#include "platform/gpu/config/vulkan_device_info.h"

namespace gpu {
namespace {

// `lock` guards the other members. A null callback means that nothing is scripted for that
// question.
struct Script {
  base::Lock lock;
  base::RepeatingCallback<bool(DxDiagNode*)> dx_diagnostics;
  uint32_t d3d12_feature_level = 0;
  uint32_t highest_shader_model_version = 0;
  base::RepeatingCallback<uint32_t(const GPUInfo::GPUDevice&)> vulkan_version;
};

Script& GetScript() {
  // Built on first use and never deleted, so calls made during process exit still find it.
  static Script* const script = new Script;
  return *script;
}

}  // namespace

bool GetDxDiagnostics(DxDiagNode* output) {
  base::RepeatingCallback<bool(DxDiagNode*)> collector;
  {
    base::AutoLock hold(GetScript().lock);
    collector = GetScript().dx_diagnostics;
  }
  // Run unlocked: a scripted collection may take its time.
  return collector ? collector.Run(output) : false;
}

void GetGpuSupportedD3D12Version(uint32_t* d3d12_feature_level,
                                 uint32_t* highest_shader_model_version) {
  // One hold covers both reads, so the pair comes from a single setter call.
  base::AutoLock hold(GetScript().lock);
  *d3d12_feature_level = GetScript().d3d12_feature_level;
  *highest_shader_model_version = GetScript().highest_shader_model_version;
}

uint32_t GetGpuSupportedVulkanVersion(const GPUInfo::GPUDevice& gpu_device) {
  base::RepeatingCallback<uint32_t(const GPUInfo::GPUDevice&)> collector;
  {
    // Copied so that it runs unlocked: it may then call the setters, which take this lock, and a
    // setter may replace it meanwhile.
    base::AutoLock hold(GetScript().lock);
    collector = GetScript().vulkan_version;
  }
  // A scripted answer is final: even a 0 does not lead on to the driver.
  if (collector) return collector.Run(gpu_device);
  const std::optional<VulkanDeviceInfo>& vulkan = GetVulkanDeviceInfo();
  // Only the driver's own device runs its version; the others have no driver here.
  const bool same_device = vulkan && vulkan->device.vendor_id == gpu_device.vendor_id &&
                           vulkan->device.device_id == gpu_device.device_id;
  // `same_device` is true only when `vulkan` holds a value, so the dereference is sound.
  return same_device ? vulkan->api_version : 0;
}

void SetDxDiagnosticsForTesting(base::RepeatingCallback<bool(DxDiagNode*)> collector) {
  base::AutoLock hold(GetScript().lock);
  GetScript().dx_diagnostics = std::move(collector);
}

void SetGpuSupportedD3D12VersionForTesting(uint32_t d3d12_feature_level,
                                           uint32_t highest_shader_model_version) {
  base::AutoLock hold(GetScript().lock);
  GetScript().d3d12_feature_level = d3d12_feature_level;
  GetScript().highest_shader_model_version = highest_shader_model_version;
}

void SetGpuSupportedVulkanVersionForTesting(
    base::RepeatingCallback<uint32_t(const GPUInfo::GPUDevice&)> collector) {
  base::AutoLock hold(GetScript().lock);
  GetScript().vulkan_version = std::move(collector);
}

}  // namespace gpu
