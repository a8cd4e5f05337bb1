#include "platform/dawn/webgpu.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dawn/native/d3d12_backend.h"

namespace {

class WebGPUDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    device_ = dawn::CreateDevice();
    ASSERT_TRUE(device_) << "scripts/setup installs the WebGPU library";
  }
  void TearDown() override { dawn::ReleaseDevice(device_); }

  WGPUSwapChain MakeSwapChain(uint32_t width, uint32_t height) {
    implementation_ = dawn::native::d3d12::CreateNativeSwapChainImpl(device_, nullptr);
    WGPUSwapChainDescriptor descriptor;
    descriptor.implementation = reinterpret_cast<uint64_t>(&implementation_);
    WGPUSwapChain swap_chain = wgpuDeviceCreateSwapChain(device_, nullptr, &descriptor);
    wgpuSwapChainConfigure(swap_chain, WGPUTextureFormat_RGBA8Unorm,
                           WGPUTextureUsage_CopySrc | WGPUTextureUsage_RenderAttachment, width,
                           height);
    return swap_chain;
  }

  WGPUDevice device_ = nullptr;
  DawnSwapChainImplementation implementation_;
};

TEST_F(WebGPUDeviceTest, UncapturedErrorsReachTheLastCallbackInstalled) {
  dawn::ReportUncapturedError(device_, WGPUErrorType_Validation, "dropped");
  std::string seen;
  wgpuDeviceSetUncapturedErrorCallback(
      device_,
      [](WGPUErrorType type, const char* message, void* userdata) {
        *static_cast<std::string*>(userdata) += std::to_string(type) + message;
      },
      &seen);
  dawn::ReportUncapturedError(device_, WGPUErrorType_OutOfMemory, "oom");
  wgpuDeviceSetUncapturedErrorCallback(device_, nullptr, nullptr);
  dawn::ReportUncapturedError(device_, WGPUErrorType_Unknown, "dropped");
  EXPECT_EQ(seen, "2oom");
}

// Frames written into the swap chain's current texture reach the screen when presented, each
// pixel in its place and in the platform's order; the chain moves on to its other texture, and
// a frame written but not presented does not show.
TEST_F(WebGPUDeviceTest, APresentedFrameIsWhatTheScreenShows) {
  constexpr uint32_t kWidth = 3, kHeight = 2;
  // Rows a few bytes longer than the frame, as a bitmap's may be.
  constexpr size_t kRowBytes = kWidth * 4 + 8;
  WGPUSwapChain swap_chain = MakeSwapChain(kWidth, kHeight);
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> screen;
  EXPECT_FALSE(dawn::ReadScreen(device_, &width, &height, &screen)) << "nothing presented yet";

  auto frame = [&](uint8_t seed) {
    std::vector<uint8_t> rgba(kRowBytes * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        uint8_t* p = &rgba[y * kRowBytes + x * 4];
        p[0] = static_cast<uint8_t>(seed + 10 * x);
        p[1] = static_cast<uint8_t>(seed + 100 * y);
        p[2] = static_cast<uint8_t>(seed + 3);
        p[3] = 255;
      }
    }
    return rgba;
  };
  auto expected_screen = [&](uint8_t seed) {
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        pixels.push_back(0xFF000000u | uint32_t{static_cast<uint8_t>(seed + 10 * x)} << 16 |
                         uint32_t{static_cast<uint8_t>(seed + 100 * y)} << 8 |
                         static_cast<uint8_t>(seed + 3));
      }
    }
    return pixels;
  };

  for (const uint8_t seed : {uint8_t{20}, uint8_t{40}, uint8_t{60}}) {
    SCOPED_TRACE(seed);
    WGPUTextureView view = wgpuSwapChainGetCurrentTextureView(swap_chain);
    ASSERT_TRUE(dawn::WriteTexture(view, frame(seed).data(), kRowBytes));
    wgpuTextureViewRelease(view);
    wgpuSwapChainPresent(swap_chain);
    ASSERT_TRUE(dawn::ReadScreen(device_, &width, &height, &screen));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_EQ(screen, expected_screen(seed));
  }
  WGPUTextureView view = wgpuSwapChainGetCurrentTextureView(swap_chain);
  ASSERT_TRUE(dawn::WriteTexture(view, frame(80).data(), kRowBytes));
  EXPECT_FALSE(dawn::WriteTexture(view, frame(80).data(), kWidth * 4 - 1)) << "rows too short";
  wgpuTextureViewRelease(view);
  ASSERT_TRUE(dawn::ReadScreen(device_, &width, &height, &screen));
  EXPECT_EQ(screen, expected_screen(60));
  EXPECT_EQ(dawn::GetSwapChainState(swap_chain).presents, 3);
  wgpuSwapChainRelease(swap_chain);
}

// The library's work leaves the thread with the EGL context it had: none here, so that the
// device can be used on another thread next.
TEST_F(WebGPUDeviceTest, TheThreadKeepsItsEGLContext) {
  ASSERT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  WGPUSwapChain swap_chain = MakeSwapChain(2, 2);
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  WGPUTextureView view = wgpuSwapChainGetCurrentTextureView(swap_chain);
  const std::vector<uint32_t> pixels(4, 0xFF0000FF);
  ASSERT_TRUE(dawn::WriteTexture(view, pixels.data(), 8));
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  wgpuTextureViewRelease(view);
  wgpuSwapChainPresent(swap_chain);
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> screen;
  EXPECT_TRUE(dawn::ReadScreen(device_, &width, &height, &screen));
  wgpuSwapChainRelease(swap_chain);
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

// A chain of no size has no textures: nothing is written and a present shows nothing.
TEST_F(WebGPUDeviceTest, AnEmptyChainPresentsNothing) {
  WGPUSwapChain swap_chain = MakeSwapChain(0, 4);
  WGPUTextureView view = wgpuSwapChainGetCurrentTextureView(swap_chain);
  const uint32_t pixel = 0;
  EXPECT_FALSE(dawn::WriteTexture(view, &pixel, 4));
  wgpuTextureViewRelease(view);
  wgpuSwapChainPresent(swap_chain);
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> screen;
  EXPECT_FALSE(dawn::ReadScreen(device_, &width, &height, &screen));
  wgpuSwapChainRelease(swap_chain);
}

// The adapter a device is made on, as the GPU information reports it.
TEST(WebGPUAdapterTest, TheAdapterIsTheCPURasterisersOpenGLES) {
  const std::optional<dawn::AdapterProperties> adapter = dawn::GetAdapterProperties();
  ASSERT_TRUE(adapter);
  EXPECT_EQ(adapter->backend_type, "OpenGLES");
  EXPECT_EQ(adapter->adapter_type, "Unknown");
  EXPECT_EQ(adapter->name.rfind("llvmpipe", 0), 0u) << adapter->name;
  EXPECT_NE(adapter->driver_description.find("OpenGL ES 3."), std::string::npos)
      << adapter->driver_description;
}

// Where the library is missing, the layer makes no device and knows no adapter. CTest runs this
// with the library's variable naming a file that does not exist.
TEST(WebGPUWithoutLibraryTest, NoDeviceAndNoAdapter) {
  const char* path = std::getenv("LOOM_WEBGPU_LIBRARY");
  if (!path || std::filesystem::exists(path)) GTEST_SKIP() << "the WebGPU library is there";
  EXPECT_EQ(dawn::CreateDevice(), nullptr);
  EXPECT_FALSE(dawn::GetAdapterProperties());
}

}  // namespace
