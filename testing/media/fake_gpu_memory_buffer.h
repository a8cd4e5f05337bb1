#ifndef TESTING_MEDIA_FAKE_GPU_MEMORY_BUFFER_H_
#define TESTING_MEDIA_FAKE_GPU_MEMORY_BUFFER_H_

#include <memory>

#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/gfx/gpu_memory_buffer.h"

namespace media {

// A GPU memory buffer in shared memory, for NV12 (Y plane, then interleaved UV rows) and
// the 32-bit formats. Null for other formats or when memory cannot be had.
class FakeGpuMemoryBuffer : public gfx::GpuMemoryBuffer {
 public:
  static std::unique_ptr<FakeGpuMemoryBuffer> Create(const gfx::Size& size,
                                                     gfx::BufferFormat format, int id);
  ~FakeGpuMemoryBuffer() override;

  bool Map() override;
  void* memory(size_t plane) override;
  void Unmap() override;
  gfx::Size GetSize() const override { return size_; }
  gfx::BufferFormat GetFormat() const override { return format_; }
  int stride(size_t plane) const override;
  gfx::GpuMemoryBufferId GetId() const override { return id_; }
  gfx::GpuMemoryBufferType GetType() const override { return gfx::SHARED_MEMORY_BUFFER; }
  gfx::GpuMemoryBufferHandle CloneHandle() const override;

  int map_count() const { return map_count_; }

 private:
  FakeGpuMemoryBuffer(const gfx::Size& size, gfx::BufferFormat format, int id,
                      base::UnsafeSharedMemoryRegion region);
  size_t PlaneOffset(size_t plane) const;

  const gfx::Size size_;
  const gfx::BufferFormat format_;
  const gfx::GpuMemoryBufferId id_;
  base::UnsafeSharedMemoryRegion region_;
  base::WritableSharedMemoryMapping mapping_;
  int map_count_ = 0;
};

}  // namespace media

#endif  // TESTING_MEDIA_FAKE_GPU_MEMORY_BUFFER_H_
