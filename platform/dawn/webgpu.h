#ifndef PLATFORM_DAWN_WEBGPU_H_
#define PLATFORM_DAWN_WEBGPU_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/win/windef.h"

// A WebGPU device over the WebGPU library loaded at run time (webgpu_library.h): OpenGL ES on
// EGL without a display server. It has no surface to present into here, so its swap chains keep
// textures of their own and present by copying the current one into memory that stands for the
// window's screen.
struct WGPUDeviceImpl;
using WGPUDevice = WGPUDeviceImpl*;

enum WGPUErrorType : uint32_t {
  WGPUErrorType_NoError = 0,
  WGPUErrorType_Validation = 1,
  WGPUErrorType_OutOfMemory = 2,
  WGPUErrorType_Unknown = 3,
  WGPUErrorType_DeviceLost = 4,
};

struct WGPUTextureViewImpl;
using WGPUTextureView = WGPUTextureViewImpl*;
struct WGPUSwapChainImpl;
using WGPUSwapChain = WGPUSwapChainImpl*;
struct WGPUSurfaceImpl;
using WGPUSurface = WGPUSurfaceImpl*;

enum WGPUTextureFormat : uint32_t {
  WGPUTextureFormat_Undefined = 0,
  WGPUTextureFormat_RGBA8Unorm = 18,
  WGPUTextureFormat_BGRA8Unorm = 23,
};

using WGPUTextureUsageFlags = uint32_t;
enum WGPUTextureUsage : uint32_t {
  WGPUTextureUsage_CopySrc = 0x01,
  WGPUTextureUsage_RenderAttachment = 0x10,
};

// A swap chain is made either for a surface or, with a null surface, from a native
// implementation (the value of a `DawnSwapChainImplementation`'s address).
struct WGPUSwapChainDescriptor {
  uint64_t implementation = 0;
};

using WGPUErrorCallback = void (*)(WGPUErrorType type, const char* message, void* userdata);

// Replaces what is told of errors that no error scope catches, the library's own among them;
// null: they are dropped.
LOOM_PLATFORM_EXPORT void wgpuDeviceSetUncapturedErrorCallback(WGPUDevice device,
                                                               WGPUErrorCallback callback,
                                                               void* userdata);

// Null when the descriptor carries no implementation.
LOOM_PLATFORM_EXPORT WGPUSwapChain wgpuDeviceCreateSwapChain(
    WGPUDevice device, WGPUSurface surface, const WGPUSwapChainDescriptor* descriptor);
// Makes the chain's textures anew, in RGBA8Unorm or BGRA8Unorm; a chain that cannot have them
// presents nothing.
LOOM_PLATFORM_EXPORT void wgpuSwapChainConfigure(WGPUSwapChain swap_chain, WGPUTextureFormat format,
                                                 WGPUTextureUsageFlags usage, uint32_t width,
                                                 uint32_t height);
// A new reference to the view of the texture to draw the next frame into.
LOOM_PLATFORM_EXPORT WGPUTextureView wgpuSwapChainGetCurrentTextureView(WGPUSwapChain swap_chain);
// Shows the current texture on the chain's screen and moves on to the next one. A present that
// the library cannot carry out leaves the screen as it was, and says why in the log.
LOOM_PLATFORM_EXPORT void wgpuSwapChainPresent(WGPUSwapChain swap_chain);
void wgpuSwapChainReference(WGPUSwapChain swap_chain);
LOOM_PLATFORM_EXPORT void wgpuSwapChainRelease(WGPUSwapChain swap_chain);
LOOM_PLATFORM_EXPORT void wgpuTextureViewRelease(WGPUTextureView view);

namespace dawn {

// A new device on the library's adapter, owned by the caller until ReleaseDevice; null when the
// library is missing or makes no device (the reason is logged once).
LOOM_PLATFORM_EXPORT WGPUDevice CreateDevice();
LOOM_PLATFORM_EXPORT void ReleaseDevice(WGPUDevice device);
// Reports an error that no error scope caught to the device's uncaptured-error callback.
void ReportUncapturedError(WGPUDevice device, WGPUErrorType type, const char* message);

// What an adapter of the library says of itself.
struct AdapterProperties {
  std::string name;
  std::string driver_description;
  std::string adapter_type;
  std::string backend_type;
};
// The adapter a device is made on; none when the library is missing or offers none.
std::optional<AdapterProperties> GetAdapterProperties();

// Writes a frame into the texture a view shows: `pixels` are 8-bit, in the order of the chain's
// format, premultiplied, top row first, rows `row_bytes` apart, as large as the texture.
[[nodiscard]] LOOM_PLATFORM_EXPORT bool WriteTexture(WGPUTextureView view, const void* pixels,
                                                     size_t row_bytes);

// What a swap chain was last configured with, and how many frames it presented.
struct SwapChainState {
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  WGPUTextureUsageFlags usage = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int presents = 0;
};
SwapChainState GetSwapChainState(WGPUSwapChain swap_chain);

// What the screen of the device's swap chain made last for `window` (the window of its native
// implementation) shows: the frame presented last, premultiplied 32-bit pixels in the platform's
// order, top row first. False before that chain's first present. Safe on any thread.
[[nodiscard]] LOOM_PLATFORM_EXPORT bool ReadWindow(WGPUDevice device, HWND window, uint32_t* width,
                                                   uint32_t* height, std::vector<uint32_t>* pixels);

}  // namespace dawn

#endif  // PLATFORM_DAWN_WEBGPU_H_
