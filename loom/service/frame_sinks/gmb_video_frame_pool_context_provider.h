#ifndef LOOM_SERVICE_FRAME_SINKS_GMB_VIDEO_FRAME_POOL_CONTEXT_PROVIDER_H_
#define LOOM_SERVICE_FRAME_SINKS_GMB_VIDEO_FRAME_POOL_CONTEXT_PROVIDER_H_

#include <memory>

#include "platform/base/callback.h"
#include "platform/media/video/renderable_gpu_memory_buffer_video_frame_pool.h"

namespace loom {

// Makes the GPU contexts through which pools of renderable GPU-memory-buffer video frames
// allocate their buffers and plane images.
class GmbVideoFramePoolContextProvider {
 public:
  virtual ~GmbVideoFramePoolContextProvider() = default;

  // A new context; `context_lost_once_callback` runs on the calling sequence if the GPU
  // context is lost while the returned context lives.
  virtual std::unique_ptr<media::RenderableGpuMemoryBufferVideoFramePool::Context> CreateContext(
      base::OnceClosure context_lost_once_callback) = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_GMB_VIDEO_FRAME_POOL_CONTEXT_PROVIDER_H_
