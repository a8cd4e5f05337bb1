/*
 * Answers a client's request for a hardware decoder by building an accelerator on one command
 * buffer and replying with whether it started. The provider watches that command buffer as a
 * destruction observer: once told it is going, it forgets the pointer, and later requests are
 * answered with false. Either path runs the reply exactly once.
 */
#include "media/gpu/ipc/service/decoder_provider_impl.h"

#include <utility>

#include "media/gpu/ipc/service/gpu_video_decode_accelerator.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/gpu/command_buffer/service/decoder_context.h"
#include "platform/gpu/ipc/service/gpu_channel.h"

namespace media {

DecoderProviderImpl::DecoderProviderImpl(gpu::CommandBufferStub* stub,
                                         const OverlayFactoryCB& overlay_factory_cb)
    : stub_(stub), overlay_factory_cb_(overlay_factory_cb) {
  stub_->AddDestructionObserver(this);
}

DecoderProviderImpl::~DecoderProviderImpl() {
  // Null means the stub has announced its destruction and may be gone, so it must not be touched.
  if (stub_) stub_->RemoveDestructionObserver(this);
}

void DecoderProviderImpl::OnWillDestroyStub(bool /*have_context*/) { stub_ = nullptr; }

void DecoderProviderImpl::CreateAcceleratedVideoDecoder(
    const VideoDecodeAccelerator::Config& config,
    wire::PendingReceiver<wire::GpuAcceleratedVideoDecoder> receiver,
    wire::PendingRemote<wire::GpuAcceleratedVideoDecoderClient> client,
    base::OnceCallback<void(bool)> reply) {
  TRACE_EVENT0("gpu", "DecoderProviderImpl::CreateAcceleratedVideoDecoder");
  // The accelerator takes its texture manager from the context group.
  if (!stub_ || !stub_->decoder_context() || !stub_->decoder_context()->GetContextGroup()) {
    std::move(reply).Run(false);
    return;
  }
  // Owns itself: it goes with the command buffer or when its client disconnects.
  auto* accelerator = new GpuVideoDecodeAccelerator(stub_, stub_->channel()->io_task_runner(),
                                                    overlay_factory_cb_);
  // After a false result the accelerator is not deleted here; it goes with the command buffer.
  std::move(reply).Run(accelerator->Initialize(config, std::move(receiver), std::move(client)));
}

}  // namespace media
