#ifndef PLATFORM_MEDIA_GPU_GPU_VIDEO_ENCODE_ACCELERATOR_FACTORY_H_
#define PLATFORM_MEDIA_GPU_GPU_VIDEO_ENCODE_ACCELERATOR_FACTORY_H_

#include <memory>

#include "platform/base/platform_export.h"
#include "platform/media/video/video_encode_accelerator.h"

namespace gpu {
struct GpuPreferences;
struct GpuDriverBugWorkarounds;
}  // namespace gpu

namespace media {

class MediaLog;

// The hardware video encoders of the GPU process: none on this platform.
class LOOM_PLATFORM_EXPORT GpuVideoEncodeAcceleratorFactory {
 public:
  GpuVideoEncodeAcceleratorFactory() = delete;

  static VideoEncodeAccelerator::SupportedProfiles GetSupportedProfiles(
      const gpu::GpuPreferences& gpu_preferences, const gpu::GpuDriverBugWorkarounds& workarounds,
      bool populate_extended_info);
  // Null: no encoder supports `config`.
  static std::unique_ptr<VideoEncodeAccelerator> CreateVEA(
      const VideoEncodeAccelerator::Config& config, const gpu::GpuPreferences& gpu_preferences,
      const gpu::GpuDriverBugWorkarounds& workarounds, MediaLog* media_log);
};

}  // namespace media

#endif  // PLATFORM_MEDIA_GPU_GPU_VIDEO_ENCODE_ACCELERATOR_FACTORY_H_
