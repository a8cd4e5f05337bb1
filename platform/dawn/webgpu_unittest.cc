#include "platform/dawn/webgpu.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/test/scoped_log_capture.h"
#include "platform/dawn/native/d3d12_backend.h"
#include "platform/dawn/webgpu_answer.h"
#include "platform/dawn/webgpu_device.h"

namespace {

namespace lib = webgpu_library;

// EGL's platform as the process started with it, before any device was made.
const std::optional<std::string> kStartingEGLPlatform = [] {
  const char* platform = std::getenv("EGL_PLATFORM");
  return platform ? std::optional<std::string>(platform) : std::nullopt;
}();

// A window handle for a swap chain to present into; the layer never looks behind it.
HWND Window(uintptr_t number) { return reinterpret_cast<HWND>(number); }

class WebGPUDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    device_ = dawn::CreateDevice();
    ASSERT_TRUE(device_) << "scripts/setup installs the WebGPU library";
  }
  void TearDown() override { dawn::ReleaseDevice(device_); }

  WGPUSwapChain MakeSwapChain(uint32_t width, uint32_t height, HWND window = Window(1),
                              WGPUTextureFormat format = WGPUTextureFormat_RGBA8Unorm) {
    const DawnSwapChainImplementation implementation =
        dawn::native::d3d12::CreateNativeSwapChainImpl(device_, window);
    WGPUSwapChainDescriptor descriptor;
    descriptor.implementation = reinterpret_cast<uint64_t>(&implementation);
    WGPUSwapChain swap_chain = wgpuDeviceCreateSwapChain(device_, nullptr, &descriptor);
    wgpuSwapChainConfigure(swap_chain, format,
                           WGPUTextureUsage_CopySrc | WGPUTextureUsage_RenderAttachment, width,
                           height);
    return swap_chain;
  }

  // Writes a frame of one colour (8-bit RGBA) into the chain's current texture and presents it.
  static void PresentColor(WGPUSwapChain swap_chain, uint32_t rgba) {
    const dawn::SwapChainState state = dawn::GetSwapChainState(swap_chain);
    const std::vector<uint32_t> pixels(size_t{state.width} * state.height, rgba);
    WGPUTextureView view = wgpuSwapChainGetCurrentTextureView(swap_chain);
    ASSERT_TRUE(dawn::WriteTexture(view, pixels.data(), size_t{state.width} * 4));
    wgpuTextureViewRelease(view);
    wgpuSwapChainPresent(swap_chain);
  }

  // The one colour `window` shows, in the platform's order; 0 when it shows nothing or several.
  uint32_t ColorOf(HWND window) {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> screen;
    if (!dawn::ReadWindow(device_, window, &width, &height, &screen)) return 0;
    for (const uint32_t pixel : screen) {
      if (pixel != screen[0]) return 0;
    }
    return screen[0];
  }

  WGPUDevice device_ = nullptr;
};

// Opaque red, green and blue as the layer's 8-bit RGBA pixels, and as the screen shows them.
constexpr uint32_t kRedRGBA = 0xFF0000FF, kGreenRGBA = 0xFF00FF00, kBlueRGBA = 0xFFFF0000;
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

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

// Frames written into the swap chain's current texture, in either format the layer takes, reach
// the screen when presented, each pixel in its place and in the platform's order; the chain
// moves on to its other texture, and neither a frame written but not presented nor a new
// configuration changes what shows.
class WebGPUPresentTest : public WebGPUDeviceTest,
                          public testing::WithParamInterface<WGPUTextureFormat> {};

TEST_P(WebGPUPresentTest, APresentedFrameIsWhatTheScreenShows) {
  // Rows of whole four-pixel steps and a remainder.
  constexpr uint32_t kWidth = 5, kHeight = 2;
  // Rows a few bytes longer than the frame, as a bitmap's may be.
  constexpr size_t kRowBytes = kWidth * 4 + 8;
  // Where red's byte is in a pixel of the format; blue's is across from it.
  const size_t red = GetParam() == WGPUTextureFormat_BGRA8Unorm ? 2 : 0;
  WGPUSwapChain swap_chain = MakeSwapChain(kWidth, kHeight, Window(1), GetParam());
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> screen;
  EXPECT_FALSE(dawn::ReadWindow(device_, Window(1), &width, &height, &screen))
      << "nothing presented yet";

  auto frame = [&](uint8_t seed) {
    std::vector<uint8_t> rgba(kRowBytes * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        uint8_t* p = &rgba[y * kRowBytes + x * 4];
        p[red] = static_cast<uint8_t>(seed + 10 * x);
        p[1] = static_cast<uint8_t>(seed + 100 * y);
        p[2 - red] = static_cast<uint8_t>(seed + 3);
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
    ASSERT_TRUE(dawn::ReadWindow(device_, Window(1), &width, &height, &screen));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_EQ(screen, expected_screen(seed));
  }
  WGPUTextureView view = wgpuSwapChainGetCurrentTextureView(swap_chain);
  ASSERT_TRUE(dawn::WriteTexture(view, frame(80).data(), kRowBytes));
  EXPECT_FALSE(dawn::WriteTexture(view, frame(80).data(), kWidth * 4 - 1)) << "rows too short";
  wgpuTextureViewRelease(view);
  ASSERT_TRUE(dawn::ReadWindow(device_, Window(1), &width, &height, &screen));
  EXPECT_EQ(screen, expected_screen(60));
  EXPECT_EQ(dawn::GetSwapChainState(swap_chain).presents, 3);
  // Textures made anew leave the screen as it was.
  wgpuSwapChainConfigure(swap_chain, GetParam(), WGPUTextureUsage_CopySrc, kWidth, kHeight);
  ASSERT_TRUE(dawn::ReadWindow(device_, Window(1), &width, &height, &screen));
  EXPECT_EQ(screen, expected_screen(60));
  wgpuSwapChainRelease(swap_chain);
}

INSTANTIATE_TEST_SUITE_P(Formats, WebGPUPresentTest,
                         testing::Values(WGPUTextureFormat_RGBA8Unorm,
                                         WGPUTextureFormat_BGRA8Unorm));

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
  EXPECT_TRUE(dawn::ReadWindow(device_, Window(1), &width, &height, &screen));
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
  EXPECT_FALSE(dawn::ReadWindow(device_, Window(1), &width, &height, &screen));
  wgpuSwapChainRelease(swap_chain);
}

// Each swap chain presents into a screen of its own: two chains of one device, as two displays
// have, never show each other's frames, and a chain made anew for a window takes its place there
// without an older chain's release taking it away.
TEST_F(WebGPUDeviceTest, EachSwapChainHasAScreenOfItsOwn) {
  WGPUSwapChain first = MakeSwapChain(3, 2, Window(1));
  WGPUSwapChain second = MakeSwapChain(2, 2, Window(2));
  PresentColor(first, kRedRGBA);
  PresentColor(second, kGreenRGBA);
  EXPECT_EQ(ColorOf(Window(1)), kRed);
  EXPECT_EQ(ColorOf(Window(2)), kGreen);
  PresentColor(first, kBlueRGBA);
  EXPECT_EQ(ColorOf(Window(1)), kBlue);
  EXPECT_EQ(ColorOf(Window(2)), kGreen);

  WGPUSwapChain replacement = MakeSwapChain(2, 2, Window(1));
  wgpuSwapChainRelease(first);
  PresentColor(replacement, kGreenRGBA);
  EXPECT_EQ(ColorOf(Window(1)), kGreen);
  wgpuSwapChainRelease(replacement);
  wgpuSwapChainRelease(second);
  EXPECT_EQ(ColorOf(Window(1)), 0u) << "no chain presents there any more";
}

// The library's own errors reach the callback that the device's user installed: a chain larger
// than the device allows is refused by the library's validation.
TEST_F(WebGPUDeviceTest, TheLibrarysErrorsReachTheUncapturedErrorCallback) {
  std::vector<std::pair<WGPUErrorType, std::string>> errors;
  wgpuDeviceSetUncapturedErrorCallback(
      device_,
      [](WGPUErrorType type, const char* message, void* errors) {
        static_cast<std::vector<std::pair<WGPUErrorType, std::string>>*>(errors)->emplace_back(
            type, message);
      },
      &errors);
  WGPUSwapChain swap_chain = MakeSwapChain(100000, 1);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0].first, WGPUErrorType_Validation);
  EXPECT_NE(errors[0].second.find("Texture"), std::string::npos) << errors[0].second;
  wgpuDeviceSetUncapturedErrorCallback(device_, nullptr, nullptr);
  wgpuSwapChainRelease(swap_chain);
}

// What the library was last asked to wait, in nanoseconds.
uint64_t g_asked_wait_ns = 0;

// A present fails, leaving the screen with the frame before, when the library makes no command
// encoder or no command buffer for its copy, or never answers the copy's mapping. The present
// waits for that answer in the library, for as long as an answer may take, never polling.
TEST_F(WebGPUDeviceTest, APresentTheLibraryCannotCarryOutShowsNothingNew) {
  struct Case {
    const char* name;
    void (*fault)(lib::Procs* procs);
    const char* logged;
  } const kCases[] = {
      {"no command encoder",
       [](lib::Procs* procs) {
         procs->device_create_command_encoder = [](lib::Device, const void*) {
           return lib::CommandEncoder{};
         };
       },
       "no command encoder"},
      {"no command buffer",
       [](lib::Procs* procs) {
         procs->command_encoder_finish = [](lib::CommandEncoder, const void*) {
           return lib::CommandBuffer{};
         };
       },
       "no command buffer"},
      {"no answer to the mapping",
       [](lib::Procs* procs) {
         procs->instance_wait_any = [](lib::Instance, size_t, lib::FutureWaitInfo*,
                                       uint64_t timeout_ns) {
           g_asked_wait_ns = timeout_ns;
           return uint32_t{2};  // Timed out.
         };
       },
       "never mapped"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WGPUSwapChain swap_chain = MakeSwapChain(2, 2);
    PresentColor(swap_chain, kRedRGBA);
    ASSERT_EQ(ColorOf(Window(1)), kRed);

    const lib::Procs* const real = device_->procs;
    lib::Procs faulty = *real;
    c.fault(&faulty);
    device_->procs = &faulty;
    base::test::ScopedLogCapture log;
    PresentColor(swap_chain, kGreenRGBA);
    device_->procs = real;
    EXPECT_EQ(ColorOf(Window(1)), kRed);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_TRUE(log.Contains(c.logged)) << log.messages()[0];
    wgpuSwapChainRelease(swap_chain);
  }
  EXPECT_EQ(g_asked_wait_ns,
            static_cast<uint64_t>(dawn::kLibraryAnswerLimit.InMicroseconds()) * 1000);
}

// The layer gives the library its EGL display itself: the process's environment is left as it
// was, and EGL's platform named there (CTest runs these once more naming one that needs a display
// server) is not the one the library works on.
TEST(WebGPUEnvironmentTest, TheLibraryWorksWithoutTheEnvironment) {
  WGPUDevice device = dawn::CreateDevice();
  EXPECT_TRUE(device);
  dawn::ReleaseDevice(device);
  const char* platform = std::getenv("EGL_PLATFORM");
  EXPECT_EQ(platform ? std::optional<std::string>(platform) : std::nullopt, kStartingEGLPlatform);
}

// The adapter as the GPU information reports it is what the library tells of the adapter a
// device is made on: each string from its own field, the back end and the kind of adapter by
// the names of the library's values.
class WebGPUAdapterTest : public WebGPUDeviceTest {};

TEST_F(WebGPUAdapterTest, TheAdapterIsAsTheLibraryDescribesIt) {
  const std::optional<dawn::AdapterProperties> adapter = dawn::GetAdapterProperties();
  ASSERT_TRUE(adapter);
  lib::AdapterInfo info;
  ASSERT_EQ(device_->procs->adapter_get_info(device_->connection.adapter, &info),
            lib::kStatusSuccess);
  const std::map<uint32_t, std::string> kTypeNames = {
      {lib::kAdapterTypeDiscreteGPU, "Discrete GPU"},
      {lib::kAdapterTypeIntegratedGPU, "Integrated GPU"},
      {lib::kAdapterTypeCPU, "CPU"},
      {lib::kAdapterTypeUnknown, "Unknown"}};
  EXPECT_FALSE(lib::ToString(info.device).empty());
  EXPECT_EQ(adapter->name, lib::ToString(info.device));
  EXPECT_EQ(adapter->driver_description, lib::ToString(info.description));
  // The layer asks for the OpenGL ES adapter.
  EXPECT_EQ(info.backend_type, lib::kBackendTypeOpenGLES);
  EXPECT_EQ(adapter->backend_type, "OpenGLES");
  ASSERT_TRUE(kTypeNames.contains(info.adapter_type)) << info.adapter_type;
  EXPECT_EQ(adapter->adapter_type, kTypeNames.at(info.adapter_type));
  device_->procs->adapter_info_free_members(info);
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
