#ifndef MEDIA_GPU_IPC_SERVICE_DECODER_PROVIDER_IMPL_H_
#define MEDIA_GPU_IPC_SERVICE_DECODER_PROVIDER_IMPL_H_

#include "platform/gpu/ipc/service/command_buffer_stub.h"
#include "platform/media/base/overlay_info.h"
#include "platform/media/video/video_decode_accelerator.h"
#include "platform/media/wire/gpu_accelerated_video_decoder.h"

namespace media {

// Creates the decoders a client asks for on the command buffer it reached the provider through;
// answers every request with false once that command buffer is gone.
class DecoderProviderImpl : public wire::GpuAcceleratedVideoDecoderProvider,
                            public gpu::CommandBufferStub::DestructionObserver {
 public:
  DecoderProviderImpl(gpu::CommandBufferStub* stub, const OverlayFactoryCB& overlay_factory_cb);
  DecoderProviderImpl(const DecoderProviderImpl&) = delete;
  DecoderProviderImpl& operator=(const DecoderProviderImpl&) = delete;
  ~DecoderProviderImpl() override;

  // wire::GpuAcceleratedVideoDecoderProvider:
  void CreateAcceleratedVideoDecoder(
      const VideoDecodeAccelerator::Config& config,
      wire::PendingReceiver<wire::GpuAcceleratedVideoDecoder> receiver,
      wire::PendingRemote<wire::GpuAcceleratedVideoDecoderClient> client,
      base::OnceCallback<void(bool)> reply) override;

  // gpu::CommandBufferStub::DestructionObserver:
  void OnWillDestroyStub(bool have_context) override;

 private:
  gpu::CommandBufferStub* stub_;
  const OverlayFactoryCB overlay_factory_cb_;
};

}  // namespace media

#endif  // MEDIA_GPU_IPC_SERVICE_DECODER_PROVIDER_IMPL_H_
