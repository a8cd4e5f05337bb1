/*
 * Declares two stateless conversions, one in each direction: decode capabilities flow from gpu to
 * media, encode profiles from media to gpu. Each reads its argument by const reference and returns
 * a new value, so the caller's record is left as it was.
 */
#ifndef PLATFORM_MEDIA_GPU_GPU_VIDEO_ACCELERATOR_UTIL_H_
#define PLATFORM_MEDIA_GPU_GPU_VIDEO_ACCELERATOR_UTIL_H_

#include "platform/base/platform_export.h"
#include "platform/gpu/video_accelerator_capabilities.h"
#include "platform/media/video/video_decode_accelerator.h"
#include "platform/media/video/video_encode_accelerator.h"

namespace media {

// Between the GPU service's records of video accelerators and the media library's.
class LOOM_PLATFORM_EXPORT GpuVideoAcceleratorUtil {
 public:
  GpuVideoAcceleratorUtil() = delete;

  static VideoDecodeAccelerator::Capabilities ConvertGpuToMediaDecodeCapabilities(
      const gpu::VideoDecodeAcceleratorCapabilities& gpu_capabilities);
  static gpu::VideoEncodeAcceleratorSupportedProfiles ConvertMediaToGpuEncodeProfiles(
      const VideoEncodeAccelerator::SupportedProfiles& media_profiles);
};

}  // namespace media

#endif  // PLATFORM_MEDIA_GPU_GPU_VIDEO_ACCELERATOR_UTIL_H_
