#ifndef TESTING_MEDIA_FAKE_GPU_VIDEO_DECODE_ACCELERATOR_FACTORY_H_
#define TESTING_MEDIA_FAKE_GPU_VIDEO_DECODE_ACCELERATOR_FACTORY_H_

#include <atomic>
#include <memory>

#include "platform/media/gpu/gpu_video_decode_accelerator_factory.h"
#include "testing/media/fake_video_decode_accelerator.h"

namespace media {

// Installs itself as the process's decoder factory provider while it lives: factories then
// make FakeVideoDecodeAccelerators for the profiles in `capabilities`.
class FakeGpuVideoDecodeAcceleratorFactory : public GpuVideoDecodeAcceleratorFactory::Provider {
 public:
  FakeGpuVideoDecodeAcceleratorFactory(const gpu::VideoDecodeAcceleratorCapabilities& capabilities,
                                       const FakeVideoDecodeAccelerator::Options& options);
  ~FakeGpuVideoDecodeAcceleratorFactory() override;

  std::unique_ptr<GpuVideoDecodeAcceleratorFactory> Create(
      const GpuVideoDecodeGLClient& gl_client) override;
  gpu::VideoDecodeAcceleratorCapabilities GetDecoderCapabilities() override;

  // What every factory's CreateVDA does: an initialised fake decoder when the profile is
  // supported and not limited to encrypted streams, else null.
  std::unique_ptr<VideoDecodeAccelerator> CreateDecoder(
      VideoDecodeAccelerator::Client* client, const VideoDecodeAccelerator::Config& config);

  // Null until a decoder is made; not owned.
  FakeVideoDecodeAccelerator* last_decoder() const { return last_decoder_.load(); }
  int factories_created() const { return factories_created_.load(); }
  // While set, Create fails as it does when no factory can be had.
  void set_fail_create(bool fail) { fail_create_ = fail; }

 private:
  const gpu::VideoDecodeAcceleratorCapabilities capabilities_;
  const FakeVideoDecodeAccelerator::Options options_;
  std::atomic<FakeVideoDecodeAccelerator*> last_decoder_{nullptr};
  std::atomic<int> factories_created_{0};
  std::atomic<bool> fail_create_{false};
};

}  // namespace media

#endif  // TESTING_MEDIA_FAKE_GPU_VIDEO_DECODE_ACCELERATOR_FACTORY_H_
