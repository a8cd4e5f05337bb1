/*
 * Walks one window through its whole presentation life on a real driver: create the surface,
 * reshape it, write a frame, present, read it back, then destroy it. ReadWindow is tried before
 * the swap chain exists and after the surface is gone, and must fail both times.
 */
#include "platform/gpu/vulkan/vulkan_implementation.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"
#include "platform/gpu/vulkan/vulkan_device_queue.h"
#include "testing/gpu/vulkan_test_support.h"

namespace gpu {
namespace {

// Not a real window; the surface is headless and the handle serves only as a table key.
const HWND kSurfaceWindow = reinterpret_cast<HWND>(0x20);

TEST(VulkanImplementationTest, OneSurfaceAWindowAndItsScreenReadsBack) {
  VulkanImplementation* implementation = GetTestVulkanImplementation();
  if (!implementation) GTEST_SKIP() << kNoVulkanDriverMessage;
  EXPECT_NE(implementation->physical_device(), VK_NULL_HANDLE);
  EXPECT_GE(implementation->api_version(), uint32_t{VK_API_VERSION_1_1});
  base::test::TaskEnvironment task_environment;
  // Declared before the surface, so it is destroyed after it; the surface keeps a plain pointer to
  // it.
  VulkanDeviceQueue device_queue(implementation->instance());
  ASSERT_TRUE(device_queue.Initialize(*implementation));

  EXPECT_EQ(implementation->CreateViewSurface(nullptr), nullptr);
  std::unique_ptr<VulkanSurface> surface = implementation->CreateViewSurface(kSurfaceWindow);
  ASSERT_TRUE(surface);
  EXPECT_EQ(implementation->CreateViewSurface(kSurfaceWindow), nullptr);
  gfx::Size size;
  std::vector<uint32_t> pixels;
  EXPECT_FALSE(implementation->ReadWindow(kSurfaceWindow, &size, &pixels)) << "no swap chain yet";

  ASSERT_TRUE(surface->Initialize(&device_queue, VulkanSurface::FORMAT_RGBA_32));
  ASSERT_TRUE(surface->Reshape(gfx::Size(4, 2), gfx::OverlayTransform()));
  const std::vector<uint32_t> frame = {1, 2, 3, 4, 5, 6, 7, 8};
  {
    VulkanSwapChain::ScopedWrite write(surface->swap_chain());
    // A row is 4 pixels of 4 bytes, hence 16, and two rows take all 8 values.
    ASSERT_TRUE(write.CopyFrame(frame.data(), 16));
  }
  ASSERT_EQ(surface->swap_chain()->PresentBuffer(gfx::Rect(4, 2)), gfx::SwapResult::ACK);
  ASSERT_TRUE(implementation->ReadWindow(kSurfaceWindow, &size, &pixels));
  EXPECT_EQ(size, gfx::Size(4, 2));
  EXPECT_EQ(pixels, frame);

  surface.reset();
  EXPECT_FALSE(implementation->ReadWindow(kSurfaceWindow, &size, &pixels));
  // Destroying the surface freed the window's entry, so the window can be used again.
  EXPECT_TRUE(implementation->CreateViewSurface(kSurfaceWindow));
}

}  // namespace
}  // namespace gpu
