#ifndef LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_GPU_MEMORY_BUFFER_VIDEO_FRAME_POOL_H_
#define LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_GPU_MEMORY_BUFFER_VIDEO_FRAME_POOL_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "loom/service/frame_sinks/gmb_video_frame_pool_context_provider.h"
#include "loom/service/frame_sinks/video_capture/video_frame_pool.h"
#include "loom/service/service_export.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/media/video/renderable_gpu_memory_buffer_video_frame_pool.h"

namespace loom {

// NV12 frames in GPU memory buffers, made by the media library's renderable pool over a
// context of `context_provider`. A lost context brings a new pool; frames of the old one no
// longer count.
class LOOM_SERVICE_EXPORT GpuMemoryBufferVideoFramePool : public VideoFramePool {
 public:
  // `context_provider` outlives the pool.
  GpuMemoryBufferVideoFramePool(int capacity, GmbVideoFramePoolContextProvider* context_provider);
  ~GpuMemoryBufferVideoFramePool() override;

  // The format is not used: frames are NV12.
  base::scoped_refptr<media::VideoFrame> ReserveVideoFrame(media::VideoPixelFormat format,
                                                           const gfx::Size& size) override;
  media::wire::VideoBufferHandle CloneHandleForDelivery(const media::VideoFrame& frame) override;
  size_t GetNumberOfReservedFrames() const override;

 private:
  void RecreateVideoFramePool();
  void OnVideoFrameDestroyed(uint32_t generation);

  SEQUENCE_CHECKER(sequence_checker_);
  GmbVideoFramePoolContextProvider* const context_provider_;
  std::unique_ptr<media::RenderableGpuMemoryBufferVideoFramePool> video_frame_pool_;
  // Live frames of the current generation.
  uint64_t num_reserved_frames_ = 0;
  uint32_t pool_generation_ = 0;
  base::WeakPtrFactory<GpuMemoryBufferVideoFramePool> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_GPU_MEMORY_BUFFER_VIDEO_FRAME_POOL_H_
