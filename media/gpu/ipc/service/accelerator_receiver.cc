/*
 * Takes decoder requests from an IPC pipe on the IO task runner and passes them to the decoder as
 * tasks on its own runner. `accelerator_` is non-null from construction until `RequestShutdown`,
 * and each handler drops its request once it is null. That runner works through its tasks in
 * order, so the deletion posted at shutdown comes after the requests forwarded earlier, which is
 * why those can carry an unretained pointer.
 */
#include "media/gpu/ipc/service/accelerator_receiver.h"

#include <utility>

#include "media/gpu/ipc/service/gpu_video_decode_accelerator.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/waitable_event.h"

namespace media {

// Takes a raw pointer, but the decoder's deletion is started by `RequestShutdown`, not by this
// object's destructor.
AcceleratorReceiver::AcceleratorReceiver(
    GpuVideoDecodeAccelerator* accelerator,
    base::scoped_refptr<base::SingleThreadTaskRunner> accelerator_task_runner, bool decode_on_io)
    : accelerator_(accelerator),
      accelerator_task_runner_(std::move(accelerator_task_runner)),
      decode_on_io_(decode_on_io) {}

AcceleratorReceiver::~AcceleratorReceiver() = default;

void AcceleratorReceiver::Bind(wire::PendingReceiver<wire::GpuAcceleratedVideoDecoder> pending,
                               base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner) {
  receiver_.Bind(std::move(pending), std::move(io_task_runner));
  // Set after binding, as a handler needs a bound pipe. `receiver_` is a member and drops the
  // handler with itself, so the unretained `this` does not outlive the object.
  receiver_.set_disconnect_handler(
      base::BindOnce(&AcceleratorReceiver::OnDisconnect, base::Unretained(this)));
}

// Has to run where the requests arrive, because `accelerator_` is read and cleared without a lock.
// A second call finds it null and only signals.
void AcceleratorReceiver::RequestShutdown(base::WaitableEvent* stopped) {
  if (accelerator_) {
    // Closing the pipe first means that neither a request nor a disconnect can follow.
    receiver_.reset();
    GpuVideoDecodeAccelerator* accelerator = accelerator_;
    accelerator_ = nullptr;
    accelerator->io_weak_factory_.InvalidateWeakPtrs();
    // Posted after every request forwarded before, which find no decoder.
    accelerator_task_runner_->PostTask(
        FROM_HERE, base::BindOnce([](GpuVideoDecodeAccelerator* accelerator) { delete accelerator; },
                                  base::Unretained(accelerator)));
  }
  // Signals that no more requests will be forwarded; the deletion has been posted by then but may
  // not have run yet.
  stopped->Signal();
}

// Tells the decoder that its client is gone, but keeps `accelerator_`; clearing it is left to
// `RequestShutdown`.
void AcceleratorReceiver::OnDisconnect() {
  if (!accelerator_) return;
  accelerator_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(&GpuVideoDecodeAccelerator::OnWillDestroyStub,
                                base::Unretained(accelerator_), /*have_context=*/true));
}

// With `decode_on_io_` the buffer goes to the decoder directly on this thread and can overtake
// requests posted earlier, such as a flush. Otherwise it queues behind them.
void AcceleratorReceiver::Decode(BitstreamBuffer buffer) {
  if (!accelerator_) return;
  if (decode_on_io_) {
    accelerator_->DecodeOnIOThread(std::move(buffer));
    return;
  }
  accelerator_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(&GpuVideoDecodeAccelerator::OnDecode,
                                base::Unretained(accelerator_), std::move(buffer)));
}

void AcceleratorReceiver::AssignPictureBuffers(
    std::vector<wire::PictureBufferAssignment> assignments) {
  if (!accelerator_) return;
  accelerator_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(&GpuVideoDecodeAccelerator::OnAssignPictureBuffers,
                                base::Unretained(accelerator_), std::move(assignments)));
}

void AcceleratorReceiver::ReusePictureBuffer(int32_t picture_buffer_id) {
  if (!accelerator_) return;
  accelerator_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(&GpuVideoDecodeAccelerator::OnReusePictureBuffer,
                                base::Unretained(accelerator_), picture_buffer_id));
}

// `reply` travels with the task, so it is up to the decoder to run it when the flush is done.
void AcceleratorReceiver::Flush(base::OnceClosure reply) {
  if (!accelerator_) return;
  accelerator_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(&GpuVideoDecodeAccelerator::OnFlush,
                                base::Unretained(accelerator_), std::move(reply)));
}

// Posted like a flush, so the two reach the decoder in the order they arrived.
void AcceleratorReceiver::Reset(base::OnceClosure reply) {
  if (!accelerator_) return;
  accelerator_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(&GpuVideoDecodeAccelerator::OnReset,
                                base::Unretained(accelerator_), std::move(reply)));
}

// The task holds a copy of `overlay_info`, as the reference need not last beyond this call.
void AcceleratorReceiver::SetOverlayInfo(const OverlayInfo& overlay_info) {
  if (!accelerator_) return;
  accelerator_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(&GpuVideoDecodeAccelerator::OnSetOverlayInfo,
                                base::Unretained(accelerator_), overlay_info));
}

}  // namespace media
