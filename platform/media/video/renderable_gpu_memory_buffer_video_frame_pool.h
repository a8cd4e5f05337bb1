#ifndef PLATFORM_MEDIA_VIDEO_RENDERABLE_GPU_MEMORY_BUFFER_VIDEO_FRAME_POOL_H_
#define PLATFORM_MEDIA_VIDEO_RENDERABLE_GPU_MEMORY_BUFFER_VIDEO_FRAME_POOL_H_

#include <cstdint>
#include <memory>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/sync_token.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_color_type.h"

namespace media {

class VideoFrame;

// Makes NV12 video frames in GPU memory buffers whose planes are also shared images, so that
// the GPU can render into them and the CPU can read them. Buffers of released frames are
// reused for frames of the same size and colour space. One sequence only: its frames too
// must go on it.
class LOOM_PLATFORM_EXPORT RenderableGpuMemoryBufferVideoFramePool {
 public:
  // What the pool needs of the GPU side.
  class Context {
   public:
    virtual std::unique_ptr<gfx::GpuMemoryBuffer> CreateGpuMemoryBuffer(const gfx::Size& size,
                                                                        gfx::BufferFormat format,
                                                                        gfx::BufferUsage usage) = 0;
    // Writes the new image's name and the point its creation reaches.
    virtual void CreateSharedImage(gfx::GpuMemoryBuffer* buffer, gfx::BufferPlane plane,
                                   const gfx::ColorSpace& color_space,
                                   GrSurfaceOrigin surface_origin, SkAlphaType alpha_type,
                                   uint32_t usage, gpu::Mailbox& mailbox,
                                   gpu::SyncToken& sync_token) = 0;
    virtual void DestroySharedImage(const gpu::SyncToken& sync_token,
                                    const gpu::Mailbox& mailbox) = 0;
    virtual ~Context() = default;
  };

  static std::unique_ptr<RenderableGpuMemoryBufferVideoFramePool> Create(
      std::unique_ptr<Context> context);

  virtual ~RenderableGpuMemoryBufferVideoFramePool() = default;

  // A frame of `coded_size` (rounded up to even) in `color_space`; null when the context
  // cannot allocate a buffer.
  virtual base::scoped_refptr<VideoFrame> MaybeCreateVideoFrame(
      const gfx::Size& coded_size, const gfx::ColorSpace& color_space) = 0;
};

}  // namespace media

#endif  // PLATFORM_MEDIA_VIDEO_RENDERABLE_GPU_MEMORY_BUFFER_VIDEO_FRAME_POOL_H_
