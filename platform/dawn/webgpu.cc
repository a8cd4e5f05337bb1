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
