/*
 * Tests that the collector reads the driver's GL strings, fills in a device without PCI ids and
 * translates overlay flags. The GL test is skipped when there is no shared context, while the
 * device test also accepts a collection that fails to make one. Scripted overlay flags outlast the
 * call that sets them, so the last test resets them at its end.
 */
#include "platform/gpu/config/gpu_info_collector.h"

#include "gtest/gtest.h"
#include "platform/gl/direct_composition_support.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"
#include "testing/gpu/vulkan_test_support.h"

namespace gpu {
namespace {

TEST(GpuInfoCollectorTest, TheGLPartComesFromTheDriverAndTheCurrentContextStays) {
  gl::SharedGLStateCheck state_check;
  gl::SharedGLContext* shared = gl::SharedGLContext::Get();
  if (!shared) GTEST_SKIP() << "no EGL";
  // Made current first, so that the last check shows whether the collector put it back after using
  // a context of its own.
  ASSERT_TRUE(shared->MakeCurrent());
  GPUInfo gpu_info;
  ASSERT_TRUE(CollectGraphicsInfoGL(&gpu_info));
  EXPECT_FALSE(gpu_info.gl_vendor.empty());
  EXPECT_FALSE(gpu_info.gl_renderer.empty());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(gpu_info.gl_version.rfind("OpenGL ES", 0), 0u) << gpu_info.gl_version;
  EXPECT_TRUE(shared->context()->IsCurrent(shared->surface()));
}

// Passes with and without a driver: CTest runs it once more with the driver hidden.
TEST(GpuInfoCollectorTest, ADeviceWithoutPCIIdsIsTheVulkanDrivers) {
  VulkanImplementation* vulkan = GetTestVulkanImplementation();
  // Stays at its defaults without a driver, and the first case then expects the device unchanged.
  GPUInfo::GPUDevice driver_device;
  if (vulkan) {
    driver_device = {
        .vendor_id = vulkan->vendor_id(), .device_id = vulkan->device_id(), .active = true};
    EXPECT_NE(driver_device.vendor_id, 0u);
  }
  // A nonzero vendor id makes the collector return before it asks Vulkan.
  const GPUInfo::GPUDevice pci_device{.vendor_id = 0x8086, .device_id = 0x3e92, .active = true};
  const struct {
    const char* what;
    GPUInfo::GPUDevice before;
    GPUInfo::GPUDevice after;
  } cases[] = {
      {"no PCI ids", GPUInfo::GPUDevice(), driver_device},
      {"PCI ids", pci_device, pci_device},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GPUInfo gpu_info;
    gpu_info.gpu = c.before;
    // The device is filled whether or not a GL context can be made.
    (void)CollectGraphicsInfoGL(&gpu_info);
    EXPECT_EQ(gpu_info.gpu, c.after);
  }
}

TEST(GpuInfoCollectorTest, OverlaySupportFollowsTheDisplaysFlags) {
  OverlayInfo overlay_info;
  CollectHardwareOverlayInfo(&overlay_info);
  EXPECT_EQ(overlay_info, OverlayInfo()) << "no overlays until a test says so";

  gl::SetOverlaysSupportedForTesting(true);
  gl::SetOverlaySupportFlagsForTesting(DXGI_FORMAT_NV12, 0x1);
  // Both bits are set, and the scaling bit is tested first, so 0x3 gives kScaling where 0x1 gives
  // kDirect.
  gl::SetOverlaySupportFlagsForTesting(DXGI_FORMAT_YUY2, 0x3);
  CollectHardwareOverlayInfo(&overlay_info);
  EXPECT_TRUE(overlay_info.supports_overlays);
  EXPECT_EQ(overlay_info.nv12_overlay_support, OverlaySupport::kDirect);
  EXPECT_EQ(overlay_info.yuy2_overlay_support, OverlaySupport::kScaling);
  EXPECT_EQ(overlay_info.bgra8_overlay_support, OverlaySupport::kNone);
  gl::SetOverlaysSupportedForTesting(false);
  gl::SetOverlaySupportFlagsForTesting(DXGI_FORMAT_NV12, 0);
  gl::SetOverlaySupportFlagsForTesting(DXGI_FORMAT_YUY2, 0);
}

}  // namespace
}  // namespace gpu
