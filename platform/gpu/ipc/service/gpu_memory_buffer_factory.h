#ifndef PLATFORM_GPU_IPC_SERVICE_GPU_MEMORY_BUFFER_FACTORY_H_
#define PLATFORM_GPU_IPC_SERVICE_GPU_MEMORY_BUFFER_FACTORY_H_

#include <map>
#include <memory>
#include <utility>

#include "platform/base/callback.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "platform/gpu/command_buffer/service/image_factory.h"

namespace gpu {

// The GPU service's maker of GPU memory buffers for its clients: shared memory on this
// platform, kept under (client, id) until destroyed. Also the image factory over such buffers.
// Thread-safe.
class LOOM_PLATFORM_EXPORT GpuMemoryBufferFactory : public ImageFactory {
 public:
  using CreateGpuMemoryBufferAsyncCallback =
      base::OnceCallback<void(gfx::GpuMemoryBufferHandle handle)>;

  // The platform's factory; shared memory is the only kind of buffer here.
  static std::unique_ptr<GpuMemoryBufferFactory> CreateNativeType();

  GpuMemoryBufferFactory();
  GpuMemoryBufferFactory(const GpuMemoryBufferFactory&) = delete;
  GpuMemoryBufferFactory& operator=(const GpuMemoryBufferFactory&) = delete;
  ~GpuMemoryBufferFactory() override;

  // An empty handle when the size does not fit or the id is taken for that client.
  gfx::GpuMemoryBufferHandle CreateGpuMemoryBuffer(gfx::GpuMemoryBufferId id, const gfx::Size& size,
                                                   const gfx::Size& framebuffer_size,
                                                   gfx::BufferFormat format, gfx::BufferUsage usage,
                                                   int client_id, SurfaceHandle surface_handle);
  // The same, answered through `callback` before it returns.
  void CreateGpuMemoryBufferAsync(gfx::GpuMemoryBufferId id, const gfx::Size& size,
                                  gfx::BufferFormat format, gfx::BufferUsage usage, int client_id,
                                  SurfaceHandle surface_handle,
                                  CreateGpuMemoryBufferAsyncCallback callback);
  // Unknown buffers are ignored.
  void DestroyGpuMemoryBuffer(gfx::GpuMemoryBufferId id, int client_id);
  // Copies the buffer's bytes into `shared_memory`; false when the handle is not a valid
  // shared-memory buffer or the region is too small.
  [[nodiscard]] bool FillSharedMemoryRegionWithBufferContents(
      gfx::GpuMemoryBufferHandle buffer_handle, base::UnsafeSharedMemoryRegion shared_memory);
  size_t num_buffers() const;

  ImageFactory* AsImageFactory() { return this; }

  // ImageFactory:
  base::scoped_refptr<MemoryImage> CreateImageForGpuMemoryBuffer(
      gfx::GpuMemoryBufferHandle handle, const gfx::Size& size, gfx::BufferFormat format,
      gfx::BufferPlane plane, int client_id, SurfaceHandle surface_handle) override;

 private:
  mutable base::Lock lock_;
  std::map<std::pair<int, gfx::GpuMemoryBufferId>, gfx::GpuMemoryBufferHandle> buffers_
      GUARDED_BY(lock_);
};

}  // namespace gpu

#endif  // PLATFORM_GPU_IPC_SERVICE_GPU_MEMORY_BUFFER_FACTORY_H_
