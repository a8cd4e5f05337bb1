#ifndef MEDIA_GPU_IPC_SERVICE_MEDIA_GPU_CHANNEL_H_
#define MEDIA_GPU_IPC_SERVICE_MEDIA_GPU_CHANNEL_H_

#include <list>
#include <memory>

#include "media/gpu/ipc/service/decoder_provider_impl.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/gpu/ipc/service/command_buffer_stub.h"
#include "platform/gpu/ipc/service/gpu_channel.h"
#include "platform/media/base/overlay_info.h"
#include "platform/media/wire/gpu_accelerated_video_decoder.h"
#include "platform/weft/generic_pending_in_process_receiver.h"

namespace media {

// The media side of one GPU channel: offers the decoder provider on the channel's command
// buffers and owns the providers it bound.
class MediaGpuChannel {
 public:
  // `channel` outlives the companion's use of it.
  MediaGpuChannel(gpu::GpuChannel* channel, const OverlayFactoryCB& overlay_factory_cb);
  MediaGpuChannel(const MediaGpuChannel&) = delete;
  MediaGpuChannel& operator=(const MediaGpuChannel&) = delete;
  ~MediaGpuChannel();

 private:
  // A provider with its end of the client's pipe; destroyed when the client lets go.
  struct ProviderBinding {
    explicit ProviderBinding(std::unique_ptr<DecoderProviderImpl> impl);
    ~ProviderBinding();

    std::unique_ptr<DecoderProviderImpl> provider;
    wire::Receiver<wire::GpuAcceleratedVideoDecoderProvider> receiver;
  };

  void BindDecoderProvider(gpu::CommandBufferStub* stub,
                           weft::GenericPendingInProcessReceiver receiver);
  void OnProviderDisconnected(ProviderBinding* binding);

  gpu::GpuChannel* const channel_;
  const OverlayFactoryCB overlay_factory_cb_;
  std::list<std::unique_ptr<ProviderBinding>> providers_;
  base::WeakPtrFactory<MediaGpuChannel> weak_factory_{this};
};

}  // namespace media

#endif  // MEDIA_GPU_IPC_SERVICE_MEDIA_GPU_CHANNEL_H_
