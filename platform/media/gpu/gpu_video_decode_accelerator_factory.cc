/*
 * Decides who answers requests for hardware video decoding: an installed provider if there is one,
 * otherwise a fallback whose factory refuses each decoder and whose capabilities are
 * default-constructed. The choice rests on one process-wide pointer that both static queries read
 * afresh, so installing a provider affects later calls but not a fallback factory already handed
 * out.
 */
#include "platform/media/gpu/gpu_video_decode_accelerator_factory.h"

#include <atomic>

namespace media {

namespace {

// Borrowed, not owned. The atomic keeps a store and a load on different threads from racing, but
// does not keep the provider alive.
std::atomic<GpuVideoDecodeAcceleratorFactory::Provider*> g_provider{nullptr};

class NoHardwareFactory : public GpuVideoDecodeAcceleratorFactory {
 public:
  std::unique_ptr<VideoDecodeAccelerator> CreateVDA(
      VideoDecodeAccelerator::Client* /*client*/, const VideoDecodeAccelerator::Config& /*config*/,
      const gpu::GpuDriverBugWorkarounds& /*workarounds*/,
      const gpu::GpuPreferences& /*gpu_preferences*/, MediaLog* /*media_log*/) override {
    return nullptr;
  }
};

}  // namespace

GpuVideoDecodeGLClient::GpuVideoDecodeGLClient() = default;
GpuVideoDecodeGLClient::GpuVideoDecodeGLClient(const GpuVideoDecodeGLClient&) = default;
GpuVideoDecodeGLClient& GpuVideoDecodeGLClient::operator=(const GpuVideoDecodeGLClient&) = default;
GpuVideoDecodeGLClient::~GpuVideoDecodeGLClient() = default;

void GpuVideoDecodeAcceleratorFactory::SetProviderForTesting(Provider* provider) {
  g_provider.store(provider);
}

std::unique_ptr<GpuVideoDecodeAcceleratorFactory> GpuVideoDecodeAcceleratorFactory::Create(
    const GpuVideoDecodeGLClient& gl_client) {
  // A single load serves both the test and the call, so a reset to null cannot slip in between. A
  // null from the provider is passed on and does not lead to the fallback.
  if (Provider* provider = g_provider.load()) return provider->Create(gl_client);
  return std::make_unique<NoHardwareFactory>();
}

gpu::VideoDecodeAcceleratorCapabilities GpuVideoDecodeAcceleratorFactory::GetDecoderCapabilities(
    const gpu::GpuPreferences& /*gpu_preferences*/,
    const gpu::GpuDriverBugWorkarounds& /*workarounds*/) {
  if (Provider* provider = g_provider.load()) return provider->GetDecoderCapabilities();
  return gpu::VideoDecodeAcceleratorCapabilities();
}

}  // namespace media
