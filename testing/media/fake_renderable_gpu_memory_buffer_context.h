#ifndef TESTING_MEDIA_FAKE_RENDERABLE_GPU_MEMORY_BUFFER_CONTEXT_H_
#define TESTING_MEDIA_FAKE_RENDERABLE_GPU_MEMORY_BUFFER_CONTEXT_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/video/renderable_gpu_memory_buffer_video_frame_pool.h"

namespace media {

// A context over shared memory that records the shared images it makes and destroys. Its
// record outlives it, so that a test can read what happened after the pool dropped it.
class FakeRenderableGpuMemoryBufferContext
    : public RenderableGpuMemoryBufferVideoFramePool::Context {
 public:
  struct Record {
    int buffers_allocated = 0;
    std::vector<gpu::Mailbox> created;
    std::vector<gpu::Mailbox> destroyed;
    // While set, allocation fails as it does once the GPU context is lost.
    bool lost = false;
  };

  explicit FakeRenderableGpuMemoryBufferContext(std::shared_ptr<Record> record);
  ~FakeRenderableGpuMemoryBufferContext() override;

  std::unique_ptr<gfx::GpuMemoryBuffer> CreateGpuMemoryBuffer(const gfx::Size& size,
                                                              gfx::BufferFormat format,
                                                              gfx::BufferUsage usage) override;
  void CreateSharedImage(gfx::GpuMemoryBuffer* buffer, gfx::BufferPlane plane,
                         const gfx::ColorSpace& color_space, GrSurfaceOrigin surface_origin,
                         SkAlphaType alpha_type, uint32_t usage, gpu::Mailbox& mailbox,
                         gpu::SyncToken& sync_token) override;
  void DestroySharedImage(const gpu::SyncToken& sync_token, const gpu::Mailbox& mailbox) override;

 private:
  std::shared_ptr<Record> record_;
  uint64_t next_release_ = 1;
};

}  // namespace media

#endif  // TESTING_MEDIA_FAKE_RENDERABLE_GPU_MEMORY_BUFFER_CONTEXT_H_
