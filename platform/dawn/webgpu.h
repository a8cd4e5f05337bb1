#ifndef PLATFORM_DAWN_WEBGPU_H_
#define PLATFORM_DAWN_WEBGPU_H_

#include <cstdint>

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

using WGPUErrorCallback = void (*)(WGPUErrorType type, const char* message, void* userdata);

// Replaces what is told of errors that no error scope catches; null: they are dropped.
void wgpuDeviceSetUncapturedErrorCallback(WGPUDevice device, WGPUErrorCallback callback,
                                          void* userdata);

namespace dawn {

// A new device, owned by the caller until ReleaseDevice.
WGPUDevice CreateDevice();
void ReleaseDevice(WGPUDevice device);
// Reports an error that no error scope caught to the device's uncaptured-error callback.
void ReportUncapturedError(WGPUDevice device, WGPUErrorType type, const char* message);

}  // namespace dawn

#endif  // PLATFORM_DAWN_WEBGPU_H_
