#ifndef PLATFORM_GPU_GPU_INFO_H_
#define PLATFORM_GPU_GPU_INFO_H_

#include <cstdint>

#include "platform/base/time/time.h"

namespace gpu {

// What the GPU service found out about the GPU it drives; clients get it with their channel.
struct GPUInfo {
  // One GPU of the machine.
  struct GPUDevice {
    uint32_t vendor_id = 0;
    uint32_t device_id = 0;
    bool active = false;

    friend bool operator==(const GPUDevice&, const GPUDevice&) = default;
  };

  GPUDevice gpu;
  // The GPU service runs inside the browser process.
  bool in_process_gpu = false;
  // How long setting the GPU up took.
  base::TimeDelta initialization_time;
  // How often a visibility change had the GL information collected again.
  uint32_t visibility_callback_call_count = 0;

  friend bool operator==(const GPUInfo&, const GPUInfo&) = default;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_GPU_INFO_H_
