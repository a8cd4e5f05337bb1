/*
 * Ties a command buffer's loss flag to its decoder context and tells observers when the stub ends.
 * A loss is recorded in the stub and passed to the decoder, whichever of the two comes first.
 * Every method here but task_runner(), which asks the channel, checks that it is on the stub's
 * sequence.
 */
#include "platform/gpu/ipc/service/command_buffer_stub.h"

#include <algorithm>
#include <utility>

#include "platform/gpu/ipc/service/gpu_channel.h"

namespace gpu {

CommandBufferStub::CommandBufferStub(GpuChannel* channel, int32_t route_id)
    : channel_(channel), route_id_(route_id) {}

CommandBufferStub::~CommandBufferStub() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Each observer is told once, even when another removes it or itself meanwhile.
  while (!destruction_observers_.empty()) {
    // The front is looked up afresh on each pass, because the call below may change the vector and
    // would invalidate an iterator.
    DestructionObserver* observer = destruction_observers_.front();
    destruction_observers_.erase(destruction_observers_.begin());
    observer->OnWillDestroyStub(/*have_context=*/!context_lost_);
  }
}

void CommandBufferStub::AddDestructionObserver(DestructionObserver* observer) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (std::find(destruction_observers_.begin(), destruction_observers_.end(), observer) ==
      destruction_observers_.end()) {
    destruction_observers_.push_back(observer);
  }
}

void CommandBufferStub::RemoveDestructionObserver(DestructionObserver* observer) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  std::erase(destruction_observers_, observer);
}

void CommandBufferStub::set_decoder_context(std::unique_ptr<DecoderContext> decoder_context) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  decoder_context_ = std::move(decoder_context);
  // A loss marked before the decoder arrived is passed on now; otherwise the decoder would take
  // the context for a live one.
  if (decoder_context_ && context_lost_) decoder_context_->MarkContextLost();
}

void CommandBufferStub::MarkContextLost() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  context_lost_ = true;
  if (decoder_context_) decoder_context_->MarkContextLost();
}

base::scoped_refptr<base::SingleThreadTaskRunner> CommandBufferStub::task_runner() const {
  return channel_->task_runner();
}

}  // namespace gpu
