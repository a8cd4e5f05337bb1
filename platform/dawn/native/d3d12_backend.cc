/*
 * Pairs the window with the device by value; nothing is allocated or checked.
 */
#include "platform/dawn/native/d3d12_backend.h"

namespace dawn::native::d3d12 {

DawnSwapChainImplementation CreateNativeSwapChainImpl(WGPUDevice device, HWND window) {
  return DawnSwapChainImplementation{window, device};
}

}  // namespace dawn::native::d3d12
