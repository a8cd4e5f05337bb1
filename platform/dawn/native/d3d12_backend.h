#ifndef PLATFORM_DAWN_NATIVE_D3D12_BACKEND_H_
#define PLATFORM_DAWN_NATIVE_D3D12_BACKEND_H_

#include "platform/base/platform_export.h"
#include "platform/dawn/webgpu.h"
#include "platform/win/windef.h"

// A swap chain of the native back end, presenting into one window.
struct DawnSwapChainImplementation {
  HWND window = nullptr;
  WGPUDevice device = nullptr;
};

namespace dawn::native::d3d12 {

LOOM_PLATFORM_EXPORT DawnSwapChainImplementation CreateNativeSwapChainImpl(WGPUDevice device,
                                                                           HWND window);

}  // namespace dawn::native::d3d12

#endif  // PLATFORM_DAWN_NATIVE_D3D12_BACKEND_H_
