#include "platform/dawn/webgpu.h"

struct WGPUDeviceImpl {
  WGPUErrorCallback uncaptured_error_callback = nullptr;
  void* uncaptured_error_userdata = nullptr;
};

void wgpuDeviceSetUncapturedErrorCallback(WGPUDevice device, WGPUErrorCallback callback,
                                          void* userdata) {
  device->uncaptured_error_callback = callback;
  device->uncaptured_error_userdata = userdata;
}

namespace dawn {

WGPUDevice CreateDevice() { return new WGPUDeviceImpl(); }

void ReleaseDevice(WGPUDevice device) { delete device; }

void ReportUncapturedError(WGPUDevice device, WGPUErrorType type, const char* message) {
  if (device->uncaptured_error_callback)
    device->uncaptured_error_callback(type, message, device->uncaptured_error_userdata);
}

}  // namespace dawn

struct WGPUSwapChainImpl {
  int references = 1;
  dawn::SwapChainState state;
};

struct WGPUTextureViewImpl {
  uint32_t width = 0;
  uint32_t height = 0;
};

WGPUSwapChain wgpuDeviceCreateSwapChain(WGPUDevice, WGPUSurface,
                                        const WGPUSwapChainDescriptor* descriptor) {
  if (!descriptor || !descriptor->implementation) return nullptr;
  return new WGPUSwapChainImpl();
}

void wgpuSwapChainConfigure(WGPUSwapChain swap_chain, WGPUTextureFormat format,
                            WGPUTextureUsageFlags usage, uint32_t width, uint32_t height) {
  swap_chain->state.format = format;
  swap_chain->state.usage = usage;
  swap_chain->state.width = width;
  swap_chain->state.height = height;
}

WGPUTextureView wgpuSwapChainGetCurrentTextureView(WGPUSwapChain swap_chain) {
  return new WGPUTextureViewImpl{swap_chain->state.width, swap_chain->state.height};
}

void wgpuSwapChainPresent(WGPUSwapChain swap_chain) { ++swap_chain->state.presents; }

void wgpuSwapChainReference(WGPUSwapChain swap_chain) { ++swap_chain->references; }

void wgpuSwapChainRelease(WGPUSwapChain swap_chain) {
  if (--swap_chain->references == 0) delete swap_chain;
}

void wgpuTextureViewRelease(WGPUTextureView view) { delete view; }

namespace dawn {

AdapterProperties GetAdapterProperties() {
  return {.name = "loom WebGPU layer",
          .driver_description = "no GPU work: textures are memory, presents are counted",
          .adapter_type = "CPU",
          .backend_type = "Null"};
}

SwapChainState GetSwapChainState(WGPUSwapChain swap_chain) { return swap_chain->state; }

void GetTextureViewSize(WGPUTextureView view, uint32_t* width, uint32_t* height) {
  *width = view->width;
  *height = view->height;
}

}  // namespace dawn
