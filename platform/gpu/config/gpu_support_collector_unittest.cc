#include "platform/gpu/config/gpu_support_collector.h"

#include "gtest/gtest.h"
#include "platform/base/bind.h"

namespace gpu {
namespace {

TEST(GpuSupportCollectorTest, NothingIsSupportedUntilATestSaysSo) {
  DxDiagNode node;
  EXPECT_FALSE(GetDxDiagnostics(&node));
  EXPECT_TRUE(node.IsEmpty());
  uint32_t feature_level = 7, shader_model = 7;
  GetGpuSupportedD3D12Version(&feature_level, &shader_model);
  EXPECT_EQ(feature_level, 0u);
  EXPECT_EQ(shader_model, 0u);
  EXPECT_EQ(GetGpuSupportedVulkanVersion(GPUInfo::GPUDevice()), 0u);
}

TEST(GpuSupportCollectorTest, ScriptedAnswersUntilReset) {
  SetDxDiagnosticsForTesting(base::BindRepeating([](DxDiagNode* node) {
    node->children["DisplayDevices"].values["Count"] = "1";
    return true;
  }));
  SetGpuSupportedD3D12VersionForTesting(0xc100, 0x65);
  SetGpuSupportedVulkanVersionForTesting(base::BindRepeating(
      [](const GPUInfo::GPUDevice& device) { return device.vendor_id == 0x10de ? 0x403000u : 0u; }));

  DxDiagNode node;
  EXPECT_TRUE(GetDxDiagnostics(&node));
  EXPECT_EQ(node.children["DisplayDevices"].values["Count"], "1");
  uint32_t feature_level = 0, shader_model = 0;
  GetGpuSupportedD3D12Version(&feature_level, &shader_model);
  EXPECT_EQ(feature_level, 0xc100u);
  EXPECT_EQ(shader_model, 0x65u);
  GPUInfo::GPUDevice device;
  device.vendor_id = 0x10de;
  EXPECT_EQ(GetGpuSupportedVulkanVersion(device), 0x403000u);

  SetDxDiagnosticsForTesting({});
  SetGpuSupportedD3D12VersionForTesting(0, 0);
  SetGpuSupportedVulkanVersionForTesting({});
  EXPECT_FALSE(GetDxDiagnostics(&node));
  EXPECT_EQ(GetGpuSupportedVulkanVersion(device), 0u);
}

}  // namespace
}  // namespace gpu
