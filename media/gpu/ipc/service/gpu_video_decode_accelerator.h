#ifndef MEDIA_GPU_IPC_SERVICE_GPU_VIDEO_DECODE_ACCELERATOR_H_
#define MEDIA_GPU_IPC_SERVICE_GPU_VIDEO_DECODE_ACCELERATOR_H_

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/containers/circular_deque.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/command_buffer/service/texture_manager.h"
#include "platform/gpu/gpu_driver_bug_workarounds.h"
#include "platform/gpu/gpu_preferences.h"
#include "platform/gpu/ipc/service/command_buffer_stub.h"
#include "platform/gpu/video_accelerator_capabilities.h"
#include "platform/media/base/overlay_info.h"
#include "platform/media/gpu/gpu_video_decode_gl_client.h"
#include "platform/media/video/video_decode_accelerator.h"
#include "platform/media/wire/gpu_accelerated_video_decoder.h"

namespace media {

class AcceleratorReceiver;

// The GPU-process end of one hardware decoder a client made through a decoder provider. It
// owns the decoder, serves the client's requests (received on the IO thread and run on the
// GPU main thread, or decoded on the IO thread where the decoder allows it) and reports the
// decoder's callbacks to the client. Tied to one command buffer, whose textures receive the
// pictures; it tears itself down when that command buffer goes or the client disconnects.
class GpuVideoDecodeAccelerator : public VideoDecodeAccelerator::Client,
                                  public gpu::CommandBufferStub::DestructionObserver {
 public:
  static gpu::VideoDecodeAcceleratorCapabilities GetCapabilities(
      const gpu::GpuPreferences& gpu_preferences,
      const gpu::GpuDriverBugWorkarounds& workarounds);

  // On the GPU main thread. The object owns itself from here on.
  GpuVideoDecodeAccelerator(gpu::CommandBufferStub* stub,
                            base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner,
                            const OverlayFactoryCB& overlay_factory_cb);
  GpuVideoDecodeAccelerator(const GpuVideoDecodeAccelerator&) = delete;
  GpuVideoDecodeAccelerator& operator=(const GpuVideoDecodeAccelerator&) = delete;

  // Whether a decoder for `config` exists and the client's requests are served. On failure
  // the object stays until its command buffer goes.
  [[nodiscard]] bool Initialize(
      const VideoDecodeAccelerator::Config& config,
      wire::PendingReceiver<wire::GpuAcceleratedVideoDecoder> receiver,
      wire::PendingRemote<wire::GpuAcceleratedVideoDecoderClient> client);

  // VideoDecodeAccelerator::Client:
  void NotifyInitializationDone(DecoderStatus status) override;
  void ProvidePictureBuffers(uint32_t requested_num_of_buffers, VideoPixelFormat format,
                             uint32_t textures_per_buffer, const gfx::Size& dimensions,
                             uint32_t texture_target) override;
  void DismissPictureBuffer(int32_t picture_buffer_id) override;
  void PictureReady(const Picture& picture) override;
  void NotifyEndOfBitstreamBuffer(int32_t bitstream_buffer_id) override;
  void NotifyFlushDone() override;
  void NotifyResetDone() override;
  void NotifyError(VideoDecodeAccelerator::Error error) override;

  // gpu::CommandBufferStub::DestructionObserver:
  void OnWillDestroyStub(bool have_context) override;

 private:
  friend class AcceleratorReceiver;
  // A shared, thread-safe way to the client.
  class SharedClient;

  ~GpuVideoDecodeAccelerator() override;

  // Main-thread steps of the client's requests.
  void OnDecode(BitstreamBuffer buffer);
  void OnAssignPictureBuffers(std::vector<wire::PictureBufferAssignment> assignments);
  void OnReusePictureBuffer(int32_t picture_buffer_id);
  void OnFlush(base::OnceClosure reply);
  void OnReset(base::OnceClosure reply);
  void OnSetOverlayInfo(const OverlayInfo& overlay_info);
  // On the IO thread, when decoding there.
  void DecodeOnIOThread(BitstreamBuffer buffer);

  void SetTextureCleared(const Picture& picture);
  void SendToClient(wire::InProcessPipe<wire::GpuAcceleratedVideoDecoderClient>::Call call);

  GpuVideoDecodeGLClient gl_client_;
  gpu::CommandBufferStub* stub_;
  std::unique_ptr<VideoDecodeAccelerator> video_decode_accelerator_;
  base::scoped_refptr<SharedClient> client_;
  base::circular_deque<base::OnceClosure> pending_flushes_;
  base::circular_deque<base::OnceClosure> pending_resets_;
  gfx::Size texture_dimensions_;
  uint32_t texture_target_ = 0;
  VideoPixelFormat pixel_format_ = PIXEL_FORMAT_UNKNOWN;
  uint32_t textures_per_buffer_ = 0;
  std::unique_ptr<AcceleratorReceiver> receiver_;
  base::scoped_refptr<base::SingleThreadTaskRunner> main_task_runner_;
  base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner_;
  OverlayFactoryCB overlay_factory_cb_;
  bool teardown_started_ = false;
  std::map<int32_t, std::vector<base::scoped_refptr<gpu::gles2::TextureRef>>> uncleared_textures_;
  base::WeakPtrFactory<GpuVideoDecodeAccelerator> io_weak_factory_{this};
};

}  // namespace media

#endif  // MEDIA_GPU_IPC_SERVICE_GPU_VIDEO_DECODE_ACCELERATOR_H_
