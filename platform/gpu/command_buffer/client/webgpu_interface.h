#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_WEBGPU_INTERFACE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_WEBGPU_INTERFACE_H_

#include "platform/dawn/webgpu.h"

namespace gpu::webgpu {

// The WebGPU side of a GPU context: the device its work goes to.
class WebGPUInterface {
 public:
  virtual ~WebGPUInterface() = default;

  virtual WGPUDevice GetDevice() = 0;
};

}  // namespace gpu::webgpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_WEBGPU_INTERFACE_H_
