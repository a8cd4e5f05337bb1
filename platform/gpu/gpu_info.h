#ifndef PLATFORM_GPU_GPU_INFO_H_
#define PLATFORM_GPU_GPU_INFO_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/time/time.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/overlay_info.h"
#include "platform/gpu/video_accelerator_capabilities.h"

namespace gpu {

// One kind of image (by the media library's image type) the GPU can decode, with the sizes and
// chroma subsamplings it takes.
struct ImageDecodeAcceleratorSupportedProfile {
  int32_t image_type = 0;
  gfx::Size min_encoded_dimensions;
  gfx::Size max_encoded_dimensions;
  std::vector<int32_t> subsamplings;

  friend bool operator==(const ImageDecodeAcceleratorSupportedProfile&,
                         const ImageDecodeAcceleratorSupportedProfile&) = default;
};
using ImageDecodeAcceleratorSupportedProfiles = std::vector<ImageDecodeAcceleratorSupportedProfile>;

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
  VideoDecodeAcceleratorCapabilities video_decode_accelerator_capabilities;
  VideoEncodeAcceleratorSupportedProfiles video_encode_accelerator_supported_profiles;
  // Whether JPEG images can be decoded by the GPU outside the image-decode accelerator.
  bool jpeg_decode_accelerator_supported = false;
  ImageDecodeAcceleratorSupportedProfiles image_decode_accelerator_supported_profiles;
  OverlayInfo overlay_info;
  // What the GL driver says of itself.
  std::string gl_vendor;
  std::string gl_renderer;
  std::string gl_version;

  friend bool operator==(const GPUInfo&, const GPUInfo&) = default;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_GPU_INFO_H_
