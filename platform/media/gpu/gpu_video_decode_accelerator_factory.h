#ifndef PLATFORM_MEDIA_GPU_GPU_VIDEO_DECODE_ACCELERATOR_FACTORY_H_
#define PLATFORM_MEDIA_GPU_GPU_VIDEO_DECODE_ACCELERATOR_FACTORY_H_

#include <memory>

#include "platform/base/platform_export.h"
#include "platform/gpu/video_accelerator_capabilities.h"
#include "platform/media/gpu/gpu_video_decode_gl_client.h"
#include "platform/media/video/video_decode_accelerator.h"

namespace gpu {
struct GpuPreferences;
struct GpuDriverBugWorkarounds;
}  // namespace gpu

namespace media {

class MediaLog;

// Makes the hardware decoders of a GL context. This platform has no video decode hardware:
// the shipped factory offers no profile and makes no decoder. Tests install a provider of
// their own.
class LOOM_PLATFORM_EXPORT GpuVideoDecodeAcceleratorFactory {
 public:
  // What makes factories and knows their capabilities.
  class Provider {
   public:
    virtual ~Provider() = default;
    virtual std::unique_ptr<GpuVideoDecodeAcceleratorFactory> Create(
        const GpuVideoDecodeGLClient& gl_client) = 0;
    virtual gpu::VideoDecodeAcceleratorCapabilities GetDecoderCapabilities() = 0;
  };

  // Makes `provider` (which must outlive its use) answer Create and GetDecoderCapabilities in
  // this process; null puts the shipped behaviour back.
  static void SetProviderForTesting(Provider* provider);

  // Null when no factory can be made for the context.
  static std::unique_ptr<GpuVideoDecodeAcceleratorFactory> Create(
      const GpuVideoDecodeGLClient& gl_client);
  static gpu::VideoDecodeAcceleratorCapabilities GetDecoderCapabilities(
      const gpu::GpuPreferences& gpu_preferences, const gpu::GpuDriverBugWorkarounds& workarounds);

  virtual ~GpuVideoDecodeAcceleratorFactory() = default;

  // An initialised decoder for `config` reporting to `client`, or null when none supports it.
  virtual std::unique_ptr<VideoDecodeAccelerator> CreateVDA(
      VideoDecodeAccelerator::Client* client, const VideoDecodeAccelerator::Config& config,
      const gpu::GpuDriverBugWorkarounds& workarounds, const gpu::GpuPreferences& gpu_preferences,
      MediaLog* media_log) = 0;
};

}  // namespace media

#endif  // PLATFORM_MEDIA_GPU_GPU_VIDEO_DECODE_ACCELERATOR_FACTORY_H_
