/*
 * Answers media interface requests on one channel's command buffers by binding a decoder provider
 * to each pipe it accepts. The constructor installs the binder on the channel, which later calls
 * it with a stub and a receiver. Each binding stays in providers_ until its pipe disconnects or
 * the companion is destroyed.
 */
#include "media/gpu/ipc/service/media_gpu_channel.h"

#include <utility>

#include "platform/base/bind.h"

namespace media {

MediaGpuChannel::ProviderBinding::ProviderBinding(std::unique_ptr<DecoderProviderImpl> impl)
    : provider(std::move(impl)), receiver(provider.get()) {}

MediaGpuChannel::ProviderBinding::~ProviderBinding() = default;

MediaGpuChannel::MediaGpuChannel(gpu::GpuChannel* channel,
                                 const OverlayFactoryCB& overlay_factory_cb)
    : channel_(channel), overlay_factory_cb_(overlay_factory_cb) {
  // The channel keeps this callback and the destructor does not clear it; the weak pointer turns
  // later calls into no-ops.
  channel_->set_command_buffer_media_binder(
      base::BindRepeating(&MediaGpuChannel::BindDecoderProvider, weak_factory_.GetWeakPtr()));
}

MediaGpuChannel::~MediaGpuChannel() = default;

void MediaGpuChannel::BindDecoderProvider(gpu::CommandBufferStub* stub,
                                          weft::GenericPendingInProcessReceiver receiver) {
  wire::PendingReceiver<wire::GpuAcceleratedVideoDecoderProvider> pending =
      wire::TakeAs<wire::GpuAcceleratedVideoDecoderProvider>(receiver);
  if (!pending.is_valid()) return;
  auto binding = std::make_unique<ProviderBinding>(
      std::make_unique<DecoderProviderImpl>(stub, overlay_factory_cb_));
  ProviderBinding* raw = binding.get();
  binding->receiver.Bind(std::move(pending), stub->task_runner());
  // Both raw pointers hold because the handler sits in a receiver that providers_ owns through its
  // binding.
  binding->receiver.set_disconnect_handler(base::BindOnce(
      &MediaGpuChannel::OnProviderDisconnected, base::Unretained(this), base::Unretained(raw)));
  providers_.push_back(std::move(binding));
}

void MediaGpuChannel::OnProviderDisconnected(ProviderBinding* binding) {
  providers_.remove_if([binding](const std::unique_ptr<ProviderBinding>& entry) {
    return entry.get() == binding;
  });
}

}  // namespace media
