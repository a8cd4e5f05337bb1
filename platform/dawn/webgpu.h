#ifndef PLATFORM_DAWN_WEBGPU_H_
#define PLATFORM_DAWN_WEBGPU_H_

#include <cstdint>
#include <string>

// A WebGPU device. No GPU stands behind it here: it carries what its users install on it and
// reports the errors it is given.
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

// Replaces what is told of errors that no error scope catches; null: they are dropped.
void wgpuDeviceSetUncapturedErrorCallback(WGPUDevice device, WGPUErrorCallback callback,
                                          void* userdata);

// Null when the descriptor carries no implementation.
WGPUSwapChain wgpuDeviceCreateSwapChain(WGPUDevice device, WGPUSurface surface,
                                        const WGPUSwapChainDescriptor* descriptor);
void wgpuSwapChainConfigure(WGPUSwapChain swap_chain, WGPUTextureFormat format,
                            WGPUTextureUsageFlags usage, uint32_t width, uint32_t height);
// A new reference to the view of the texture to draw the next frame into.
WGPUTextureView wgpuSwapChainGetCurrentTextureView(WGPUSwapChain swap_chain);
void wgpuSwapChainPresent(WGPUSwapChain swap_chain);
void wgpuSwapChainReference(WGPUSwapChain swap_chain);
void wgpuSwapChainRelease(WGPUSwapChain swap_chain);
void wgpuTextureViewRelease(WGPUTextureView view);

namespace dawn {

// A new device, owned by the caller until ReleaseDevice.
WGPUDevice CreateDevice();
void ReleaseDevice(WGPUDevice device);
// Reports an error that no error scope caught to the device's uncaptured-error callback.
void ReportUncapturedError(WGPUDevice device, WGPUErrorType type, const char* message);

// What the layer's one adapter says of itself. It runs no GPU work, as Dawn's null back end.
struct AdapterProperties {
  std::string name;
  std::string driver_description;
  std::string adapter_type;
  std::string backend_type;
};
AdapterProperties GetAdapterProperties();

// What a swap chain was last configured with, and how many frames it presented.
struct SwapChainState {
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  WGPUTextureUsageFlags usage = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int presents = 0;
};
SwapChainState GetSwapChainState(WGPUSwapChain swap_chain);
// The size of the texture a view shows.
void GetTextureViewSize(WGPUTextureView view, uint32_t* width, uint32_t* height);

}  // namespace dawn

#endif  // PLATFORM_DAWN_WEBGPU_H_
