/*
 * Tests the answers with nothing scripted, then scripted and reset, and last how a device is
 * matched against the Vulkan driver's own. The script is shared by the whole process, so the test
 * that fills it clears it before it ends; the other two rely on finding it empty.
 */
#include "platform/gpu/config/gpu_support_collector.h"

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "testing/gpu/vulkan_test_support.h"

namespace gpu {
namespace {

TEST(GpuSupportCollectorTest, NothingIsSupportedUntilATestSaysSo) {
  DxDiagNode node;
  EXPECT_FALSE(GetDxDiagnostics(&node));
  EXPECT_TRUE(node.IsEmpty());
  // Starting at 7 shows that the call itself writes the zeros.
  uint32_t feature_level = 7, shader_model = 7;
  GetGpuSupportedD3D12Version(&feature_level, &shader_model);
  EXPECT_EQ(feature_level, 0u);
  EXPECT_EQ(shader_model, 0u);
  // Holds with a driver present too, since default ids do not match its device.
  EXPECT_EQ(GetGpuSupportedVulkanVersion(GPUInfo::GPUDevice()), 0u);
}

TEST(GpuSupportCollectorTest, ScriptedAnswersUntilReset) {
  SetDxDiagnosticsForTesting(base::BindRepeating([](DxDiagNode* node) {
    node->children["DisplayDevices"].values["Count"] = "1";
    return true;
  }));
  SetGpuSupportedD3D12VersionForTesting(0xc100, 0x65);
  // Answers by vendor id, so getting 0x403000 below also proves that the caller's device reached
  // the callback.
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
  // `node` still holds the entries added earlier, so only the return value tells that the script
  // is gone.
  EXPECT_FALSE(GetDxDiagnostics(&node));
  // The query now falls back to the driver, whose vendor id is not 0x10de, so the version is 0.
  EXPECT_EQ(GetGpuSupportedVulkanVersion(device), 0u);
}

// Passes with and without a driver: CTest runs it once more with the driver hidden.
TEST(GpuSupportCollectorTest, TheVulkanVersionIsTheDriversForItsOwnDeviceAlone) {
  VulkanImplementation* vulkan = GetTestVulkanImplementation();
  GPUInfo::GPUDevice driver_device;
  // Without a driver this stays 0, and the first case below then expects 0 for a default device.
  uint32_t driver_version = 0;
  if (vulkan) {
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(vulkan->physical_device(), &properties);
    driver_device.vendor_id = properties.vendorID;
    driver_device.device_id = properties.deviceID;
    driver_version = properties.apiVersion;
    // Mesa's CPU driver has no PCI ids and names itself by the Khronos vendor id.
    EXPECT_EQ(properties.vendorID, 0x10005u);
    EXPECT_GE(driver_version, uint32_t{VK_API_VERSION_1_1});
  }
  GPUInfo::GPUDevice other_device = driver_device;
  // Keeps the vendor and changes only the device id, so a match on the vendor alone would fail
  // this case.
  other_device.device_id += 1;
  GPUInfo::GPUDevice pci_device;
  pci_device.vendor_id = 0x10de;
  const struct {
    const char* what;
    GPUInfo::GPUDevice device;
    uint32_t version;
  } cases[] = {
      {"the driver's device", driver_device, driver_version},
      {"another device of its vendor", other_device, 0},
      {"a device of another vendor", pci_device, 0},
      {"no device", GPUInfo::GPUDevice(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GetGpuSupportedVulkanVersion(c.device), c.version);
  }
}

}  // namespace
}  // namespace gpu
