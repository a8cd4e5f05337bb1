/*
 * Allocates GPU memory buffers in shared memory and holds a second handle to each, under its
 * client and buffer id, until that pair is destroyed. The table of kept handles is the only state,
 * and the lock guards it alone. Copying a buffer out or making an image of a plane works from the
 * handle passed in and never looks at the table.
 */
#include "platform/gpu/ipc/service/gpu_memory_buffer_factory.h"

#include <cstring>
#include <utility>

#include "platform/gfx/buffer_format_util.h"
#include "platform/gpu/command_buffer/service/shared_image/buffer_plane_pixels.h"
#include "platform/gpu/ipc/common/gpu_memory_buffer_impl.h"
#include "platform/skia/sk_image.h"

namespace gpu {

std::unique_ptr<GpuMemoryBufferFactory> GpuMemoryBufferFactory::CreateNativeType() {
  return std::make_unique<GpuMemoryBufferFactory>();
}

GpuMemoryBufferFactory::GpuMemoryBufferFactory() = default;

GpuMemoryBufferFactory::~GpuMemoryBufferFactory() = default;

gfx::GpuMemoryBufferHandle GpuMemoryBufferFactory::CreateGpuMemoryBuffer(
    gfx::GpuMemoryBufferId id, const gfx::Size& size, const gfx::Size& framebuffer_size,
    gfx::BufferFormat format, gfx::BufferUsage usage, int client_id, SurfaceHandle surface_handle) {
  gfx::GpuMemoryBufferHandle handle =
      GpuMemoryBufferImplSharedMemory::CreateGpuMemoryBuffer(id, size, format, usage);
  if (handle.is_null()) return handle;
  // One handle goes to the caller and the clone stays in the table; if cloning fails, nothing is
  // recorded.
  gfx::GpuMemoryBufferHandle kept = handle.Clone();
  if (kept.is_null()) return gfx::GpuMemoryBufferHandle();
  base::AutoLock hold(lock_);
  // Ids are unique per client: clients 1 and 2 may both use id 5, but a repeat by the same client
  // gets a null handle and the first buffer stays.
  if (!buffers_.emplace(std::make_pair(client_id, id), std::move(kept)).second)
    return gfx::GpuMemoryBufferHandle();
  return handle;
}

void GpuMemoryBufferFactory::CreateGpuMemoryBufferAsync(
    gfx::GpuMemoryBufferId id, const gfx::Size& size, gfx::BufferFormat format,
    gfx::BufferUsage usage, int client_id, SurfaceHandle surface_handle,
    CreateGpuMemoryBufferAsyncCallback callback) {
  // The callback runs before this method returns, with a null handle on failure. The lock is
  // already released by then, so the callback may call the factory again.
  std::move(callback).Run(
      CreateGpuMemoryBuffer(id, size, gfx::Size(), format, usage, client_id, surface_handle));
}

void GpuMemoryBufferFactory::DestroyGpuMemoryBuffer(gfx::GpuMemoryBufferId id, int client_id) {
  // Declared before the lock so that it is destroyed after it: the handle is closed with the lock
  // released.
  gfx::GpuMemoryBufferHandle gone;
  base::AutoLock hold(lock_);
  auto it = buffers_.find(std::make_pair(client_id, id));
  if (it == buffers_.end()) return;
  gone = std::move(it->second);
  buffers_.erase(it);
}

bool GpuMemoryBufferFactory::FillSharedMemoryRegionWithBufferContents(
    gfx::GpuMemoryBufferHandle buffer_handle, base::UnsafeSharedMemoryRegion shared_memory) {
  // The target may be larger than the buffer; the bytes past the buffer's size are left as they
  // were.
  if (buffer_handle.type != gfx::SHARED_MEMORY_BUFFER || !buffer_handle.region.IsValid() ||
      !shared_memory.IsValid() || shared_memory.GetSize() < buffer_handle.region.GetSize()) {
    return false;
  }
  const base::WritableSharedMemoryMapping from = buffer_handle.region.Map();
  const base::WritableSharedMemoryMapping to = shared_memory.Map();
  if (!from.IsValid() || !to.IsValid()) return false;
  std::memcpy(to.memory(), from.memory(), buffer_handle.region.GetSize());
  return true;
}

size_t GpuMemoryBufferFactory::num_buffers() const {
  base::AutoLock hold(lock_);
  return buffers_.size();
}

base::scoped_refptr<MemoryImage> GpuMemoryBufferFactory::CreateImageForGpuMemoryBuffer(
    gfx::GpuMemoryBufferHandle handle, const gfx::Size& size, gfx::BufferFormat format,
    gfx::BufferPlane plane, int client_id, SurfaceHandle surface_handle) {
  SkBitmap pixels;
  if (!ReadBufferPlane(handle, size, format, plane, &pixels)) return nullptr;
  // Skia can share the pixels of an immutable bitmap with the image; a mutable one would be
  // copied.
  pixels.setImmutable();
  return base::MakeRefCounted<MemoryImage>(SkImage::MakeFromBitmap(pixels), gfx::ColorSpace());
}

}  // namespace gpu
