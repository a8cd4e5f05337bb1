#ifndef LOOM_SERVICE_FRAME_SINKS_GMB_VIDEO_FRAME_POOL_CONTEXT_PROVIDER_IMPL_H_
#define LOOM_SERVICE_FRAME_SINKS_GMB_VIDEO_FRAME_POOL_CONTEXT_PROVIDER_IMPL_H_

#include <memory>

#include "loom/service/frame_sinks/gmb_video_frame_pool_context_provider.h"

namespace loom {

class GpuServiceImpl;
class InProcessGpuMemoryBufferManager;

// Makes each context over the GPU service's main thread, its shared context and its managers,
// with buffers from the in-process GPU memory buffer manager. Both must outlive every context.
// A context blocks its creating thread while it is made and destroyed, so that thread must not
// be the GPU main thread.
class GmbVideoFramePoolContextProviderImpl : public GmbVideoFramePoolContextProvider {
 public:
  GmbVideoFramePoolContextProviderImpl(
      GpuServiceImpl* gpu_service,
      InProcessGpuMemoryBufferManager* gpu_memory_buffer_manager);
  GmbVideoFramePoolContextProviderImpl(const GmbVideoFramePoolContextProviderImpl&) = delete;
  GmbVideoFramePoolContextProviderImpl& operator=(const GmbVideoFramePoolContextProviderImpl&) =
      delete;
  ~GmbVideoFramePoolContextProviderImpl() override;

  std::unique_ptr<media::RenderableGpuMemoryBufferVideoFramePool::Context> CreateContext(
      base::OnceClosure context_lost_once_callback) override;

 private:
  GpuServiceImpl* const gpu_service_;
  InProcessGpuMemoryBufferManager* const gpu_memory_buffer_manager_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_GMB_VIDEO_FRAME_POOL_CONTEXT_PROVIDER_IMPL_H_
