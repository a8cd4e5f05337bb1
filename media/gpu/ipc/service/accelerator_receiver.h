#ifndef MEDIA_GPU_IPC_SERVICE_ACCELERATOR_RECEIVER_H_
#define MEDIA_GPU_IPC_SERVICE_ACCELERATOR_RECEIVER_H_

#include <cstdint>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/media/wire/gpu_accelerated_video_decoder.h"

namespace base {
class WaitableEvent;
}  // namespace base

namespace media {

class GpuVideoDecodeAccelerator;

// The IO-thread end of a decoder's requests: forwards each to the decoder's GPU main thread,
// or decodes on the IO thread where the decoder allows it. Once shut down it drops every
// request.
class AcceleratorReceiver : public wire::GpuAcceleratedVideoDecoder {
 public:
  AcceleratorReceiver(GpuVideoDecodeAccelerator* accelerator,
                      base::scoped_refptr<base::SingleThreadTaskRunner> accelerator_task_runner,
                      bool decode_on_io);
  AcceleratorReceiver(const AcceleratorReceiver&) = delete;
  AcceleratorReceiver& operator=(const AcceleratorReceiver&) = delete;
  ~AcceleratorReceiver() override;

  // IO thread.
  void Bind(wire::PendingReceiver<wire::GpuAcceleratedVideoDecoder> pending,
            base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner);
  // IO thread: no request reaches the decoder from here on, nor does the decoder call back on
  // this thread; then `stopped` is signalled and the accelerator's destruction posted.
  void RequestShutdown(base::WaitableEvent* stopped);

  // wire::GpuAcceleratedVideoDecoder:
  void Decode(BitstreamBuffer buffer) override;
  void AssignPictureBuffers(std::vector<wire::PictureBufferAssignment> assignments) override;
  void ReusePictureBuffer(int32_t picture_buffer_id) override;
  void Flush(base::OnceClosure reply) override;
  void Reset(base::OnceClosure reply) override;
  void SetOverlayInfo(const OverlayInfo& overlay_info) override;

 private:
  void OnDisconnect();

  GpuVideoDecodeAccelerator* accelerator_;
  const base::scoped_refptr<base::SingleThreadTaskRunner> accelerator_task_runner_;
  const bool decode_on_io_;
  wire::Receiver<wire::GpuAcceleratedVideoDecoder> receiver_{this};
};

}  // namespace media

#endif  // MEDIA_GPU_IPC_SERVICE_ACCELERATOR_RECEIVER_H_
