/*
 * Puts fake decoders behind the regular decoder factory interface. While the provider is
 * registered, Create hands out small factories that pass each CreateVDA call back to it, so the
 * provider's capabilities and options govern every decoder, and the test can reach the last one
 * made.
 */
#include "testing/media/fake_gpu_video_decode_accelerator_factory.h"

namespace media {

namespace {

class Factory : public GpuVideoDecodeAcceleratorFactory {
 public:
  explicit Factory(FakeGpuVideoDecodeAcceleratorFactory* owner) : owner_(owner) {}

  std::unique_ptr<VideoDecodeAccelerator> CreateVDA(
      VideoDecodeAccelerator::Client* client, const VideoDecodeAccelerator::Config& config,
      const gpu::GpuDriverBugWorkarounds& /*workarounds*/,
      const gpu::GpuPreferences& /*gpu_preferences*/, MediaLog* /*media_log*/) override {
    return owner_->CreateDecoder(client, config);
  }

 private:
  // Not owned: the provider must outlive the factories it hands out.
  FakeGpuVideoDecodeAcceleratorFactory* const owner_;
};

}  // namespace

FakeGpuVideoDecodeAcceleratorFactory::FakeGpuVideoDecodeAcceleratorFactory(
    const gpu::VideoDecodeAcceleratorCapabilities& capabilities,
    const FakeVideoDecodeAccelerator::Options& options)
    : capabilities_(capabilities), options_(options) {
  GpuVideoDecodeAcceleratorFactory::SetProviderForTesting(this);
}

FakeGpuVideoDecodeAcceleratorFactory::~FakeGpuVideoDecodeAcceleratorFactory() {
  // Clears the registration rather than restoring an earlier provider, so two of these should not
  // overlap.
  GpuVideoDecodeAcceleratorFactory::SetProviderForTesting(nullptr);
}

std::unique_ptr<GpuVideoDecodeAcceleratorFactory> FakeGpuVideoDecodeAcceleratorFactory::Create(
    const GpuVideoDecodeGLClient& /*gl_client*/) {
  // A refused call is not counted in factories_created_.
  if (fail_create_) return nullptr;
  ++factories_created_;
  return std::make_unique<Factory>(this);
}

gpu::VideoDecodeAcceleratorCapabilities
FakeGpuVideoDecodeAcceleratorFactory::GetDecoderCapabilities() {
  return capabilities_;
}

std::unique_ptr<VideoDecodeAccelerator> FakeGpuVideoDecodeAcceleratorFactory::CreateDecoder(
    VideoDecodeAccelerator::Client* client, const VideoDecodeAccelerator::Config& config) {
  bool supported = false;
  for (const auto& profile : capabilities_.supported_profiles) {
    // One suitable entry is enough: a profile listed both as encrypted-only and without that limit
    // is supported.
    supported |= profile.profile == config.profile && !profile.encrypted_only;
  }
  if (!supported || config.encryption_scheme != EncryptionScheme::kUnencrypted) return nullptr;
  auto decoder = std::make_unique<FakeVideoDecodeAccelerator>(options_);
  if (!decoder->Initialize(config, client)) return nullptr;
  // Set only once Initialize has succeeded, so a failed attempt leaves the previous decoder here.
  // The caller owns the decoder, and this pointer is not cleared when it is destroyed.
  last_decoder_ = decoder.get();
  return decoder;
}

}  // namespace media
