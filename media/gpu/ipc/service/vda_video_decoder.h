#ifndef MEDIA_GPU_IPC_SERVICE_VDA_VIDEO_DECODER_H_
#define MEDIA_GPU_IPC_SERVICE_VDA_VIDEO_DECODER_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "media/gpu/ipc/service/picture_buffer_manager.h"
#include "platform/base/callback.h"
#include "platform/base/containers/lru_cache.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/time/time.h"
#include "platform/gfx/color_space.h"
#include "platform/media/base/media_log.h"
#include "platform/media/base/video_decoder.h"
#include "platform/media/base/video_decoder_config.h"
#include "platform/media/gpu/command_buffer_helper.h"
#include "platform/media/video/video_decode_accelerator.h"

namespace gpu {
class CommandBufferStub;
struct GpuPreferences;
struct GpuDriverBugWorkarounds;
}  // namespace gpu

namespace media {

// A hardware decoder presented as a VideoDecoder inside the GPU process. The caller's thread
// (the parent thread) runs the VideoDecoder interface and every callback; the GPU thread owns
// the decoder, the command-buffer helper and all GL work. Work crosses between the two only as
// posted tasks bound to weak pointers, so a side that has gone drops them.
class VdaVideoDecoder : public VideoDecoder, public VideoDecodeAccelerator::Client {
 public:
  using GetStubCB = base::RepeatingCallback<gpu::CommandBufferStub*()>;
  using CreatePictureBufferManagerCB =
      base::OnceCallback<base::scoped_refptr<PictureBufferManager>(
          PictureBufferManager::ReusePictureBufferCB)>;
  using CreateCommandBufferHelperCB =
      base::OnceCallback<base::scoped_refptr<CommandBufferHelper>()>;
  using CreateAndInitializeVdaCB = base::RepeatingCallback<std::unique_ptr<VideoDecodeAccelerator>(
      base::scoped_refptr<CommandBufferHelper>, VideoDecodeAccelerator::Client*, MediaLog*,
      const VideoDecodeAccelerator::Config&)>;

  // The decoder over the GPU process's decode accelerators, found through the command buffer
  // that `get_stub_cb` yields on the GPU thread. Destroying it tears down asynchronously.
  static std::unique_ptr<VideoDecoder> Create(
      base::scoped_refptr<base::SequencedTaskRunner> parent_task_runner,
      base::scoped_refptr<base::SequencedTaskRunner> gpu_task_runner,
      std::unique_ptr<MediaLog> media_log, const gfx::ColorSpace& target_color_space,
      const gpu::GpuPreferences& gpu_preferences,
      const gpu::GpuDriverBugWorkarounds& gpu_workarounds, GetStubCB get_stub_cb);

  VdaVideoDecoder(base::scoped_refptr<base::SequencedTaskRunner> parent_task_runner,
                  base::scoped_refptr<base::SequencedTaskRunner> gpu_task_runner,
                  std::unique_ptr<MediaLog> media_log, const gfx::ColorSpace& target_color_space,
                  CreatePictureBufferManagerCB create_picture_buffer_manager_cb,
                  CreateCommandBufferHelperCB create_command_buffer_helper_cb,
                  CreateAndInitializeVdaCB create_and_initialize_vda_cb,
                  const VideoDecodeAccelerator::Capabilities& vda_capabilities);
  VdaVideoDecoder(const VdaVideoDecoder&) = delete;
  VdaVideoDecoder& operator=(const VdaVideoDecoder&) = delete;

  // Ends `decoder` from the parent thread: the parent side stops at once, the GPU side then
  // destroys the accelerator and deletes the decoder there.
  static void DestroyAsync(std::unique_ptr<VdaVideoDecoder> decoder);

  // VideoDecoder:
  void Initialize(const VideoDecoderConfig& config, bool low_delay, CdmContext* cdm_context,
                  InitCB init_cb, const OutputCB& output_cb, const WaitingCB& waiting_cb) override;
  void Decode(base::scoped_refptr<DecoderBuffer> buffer, DecodeCB decode_cb) override;
  void Reset(base::OnceClosure reset_cb) override;
  bool NeedsStreamConversion() const override;
  bool CanReadWithoutWaiting() const override;
  int MaxDecodeRequests() const override;
  int DecoderTypeId() const override;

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
  gpu::SharedImageStub* GetSharedImageStub() const override;
  CommandBufferHelper* GetCommandBufferHelper() const override;

 private:
  friend struct std::default_delete<VdaVideoDecoder>;
  ~VdaVideoDecoder() override;

  // GPU thread.
  static base::scoped_refptr<CommandBufferHelper> CreateCommandBufferHelper(GetStubCB get_stub_cb);
  static std::unique_ptr<VideoDecodeAccelerator> CreateAndInitializeVda(
      const gpu::GpuPreferences& gpu_preferences, const gpu::GpuDriverBugWorkarounds& workarounds,
      base::scoped_refptr<CommandBufferHelper> command_buffer_helper,
      VideoDecodeAccelerator::Client* client, MediaLog* media_log,
      const VideoDecodeAccelerator::Config& config);
  void InitializeOnGpuThread();
  void ReinitializeOnGpuThread();
  void DecodeOnGpuThread(base::scoped_refptr<DecoderBuffer> buffer, int32_t bitstream_id);
  void FlushOnGpuThread();
  void ResetOnGpuThread();
  void ProvidePictureBuffersAsync(uint32_t count, VideoPixelFormat pixel_format, uint32_t planes,
                                  gfx::Size texture_size, uint32_t texture_target);
  void ReusePictureBufferOnGpuThread(int32_t picture_buffer_id);
  // The accelerator, unless it reported an error or is gone.
  VideoDecodeAccelerator* LiveAccelerator();
  void DropAcceleratorWeakFactory();
  void CleanupOnGpuThread();

  // Parent thread.
  void InitializeDone(DecoderStatus status);
  void DismissPictureBufferOnParentThread(int32_t picture_buffer_id);
  void PictureReadyOnParentThread(Picture picture);
  void NotifyEndOfBitstreamBufferOnParentThread(int32_t bitstream_buffer_id);
  void NotifyFlushDoneOnParentThread();
  void NotifyResetDoneOnParentThread();
  void NotifyErrorOnParentThread(VideoDecodeAccelerator::Error error);
  void EnterErrorState();
  void DestroyCallbacks();

  const base::scoped_refptr<base::SequencedTaskRunner> parent_task_runner_;
  const base::scoped_refptr<base::SequencedTaskRunner> gpu_task_runner_;
  std::unique_ptr<MediaLog> media_log_;
  const gfx::ColorSpace target_color_space_;
  base::scoped_refptr<PictureBufferManager> picture_buffer_manager_;
  CreateCommandBufferHelperCB create_command_buffer_helper_cb_;
  const CreateAndInitializeVdaCB create_and_initialize_vda_cb_;
  const VideoDecodeAccelerator::Capabilities vda_capabilities_;

  // Parent thread.
  bool has_error_ = false;
  InitCB init_cb_;
  OutputCB output_cb_;
  DecodeCB flush_cb_;
  base::OnceClosure reset_cb_;
  int32_t next_bitstream_buffer_id_ = 0;
  std::map<int32_t, DecodeCB> decode_cbs_;
  base::LRUCache<int32_t, base::TimeDelta> timestamps_;
  VideoDecoderConfig config_;

  // GPU thread; decode_on_parent_thread_ and reinitialising_ are handed over by posted tasks.
  std::unique_ptr<VideoDecodeAccelerator> vda_;
  base::scoped_refptr<CommandBufferHelper> command_buffer_helper_;
  bool vda_initialized_ = false;
  bool decode_on_parent_thread_ = false;
  bool reinitializing_ = false;
  // Set by the accelerator's error report, on whichever thread it comes: no accelerator work
  // runs after it even before the weak-pointer factory is dropped on the GPU thread.
  std::atomic<bool> vda_error_{false};
  base::WeakPtr<VideoDecodeAccelerator> vda_weak_this_;
  std::unique_ptr<base::WeakPtrFactory<VideoDecodeAccelerator>> vda_weak_this_factory_;

  base::WeakPtr<VdaVideoDecoder> gpu_weak_this_;
  base::WeakPtr<VdaVideoDecoder> parent_weak_this_;
  base::WeakPtrFactory<VdaVideoDecoder> parent_weak_this_factory_{this};
  base::WeakPtrFactory<VdaVideoDecoder> gpu_weak_this_factory_{this};
};

}  // namespace media

#endif  // MEDIA_GPU_IPC_SERVICE_VDA_VIDEO_DECODER_H_
