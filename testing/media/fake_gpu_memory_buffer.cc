/*
 * Lays out a video frame or a 32-bit image in one shared memory region. Create computes the
 * region's size from the same stride rule that stride() reports, so rows and planes fit the
 * allocation. Map and Unmap are counted: the first Map makes the mapping, the matching last Unmap
 * drops it, and memory() is null without one.
 */
#include "testing/media/fake_gpu_memory_buffer.h"

#include <utility>

namespace media {

namespace {

bool IsNv12(gfx::BufferFormat format) { return format == gfx::BufferFormat::YUV_420_BIPLANAR; }

bool IsSupported(gfx::BufferFormat format) {
  return IsNv12(format) || format == gfx::BufferFormat::BGRA_8888 ||
         format == gfx::BufferFormat::BGRX_8888 || format == gfx::BufferFormat::RGBA_8888;
}

// The UV row holds a byte pair for every two pixels, rounded up: a width of 5 gives 5 bytes for Y
// and 6 for UV. A 32-bit row of that width takes 20.
int StrideOf(const gfx::Size& size, gfx::BufferFormat format, size_t plane) {
  if (!IsNv12(format)) return size.width() * 4;
  return plane == 0 ? size.width() : (size.width() + 1) / 2 * 2;
}

size_t BufferBytes(const gfx::Size& size, gfx::BufferFormat format) {
  const size_t rows = static_cast<size_t>(size.height());
  if (!IsNv12(format)) return StrideOf(size, format, 0) * rows;
  // UV rows are halved, rounding up: 5x3 takes 5 * 3 + 6 * 2 = 27 bytes.
  return StrideOf(size, format, 0) * rows + StrideOf(size, format, 1) * ((rows + 1) / 2);
}

}  // namespace

std::unique_ptr<FakeGpuMemoryBuffer> FakeGpuMemoryBuffer::Create(const gfx::Size& size,
                                                                 gfx::BufferFormat format, int id) {
  if (!IsSupported(format) || size.IsEmpty()) return nullptr;
  base::UnsafeSharedMemoryRegion region =
      base::UnsafeSharedMemoryRegion::Create(BufferBytes(size, format));
  if (!region.IsValid()) return nullptr;
  return std::unique_ptr<FakeGpuMemoryBuffer>(
      new FakeGpuMemoryBuffer(size, format, id, std::move(region)));
}

FakeGpuMemoryBuffer::FakeGpuMemoryBuffer(const gfx::Size& size, gfx::BufferFormat format, int id,
                                         base::UnsafeSharedMemoryRegion region)
    : size_(size), format_(format), id_(id), region_(std::move(region)) {}

FakeGpuMemoryBuffer::~FakeGpuMemoryBuffer() = default;

bool FakeGpuMemoryBuffer::Map() {
  if (map_count_++ == 0) mapping_ = region_.Map();
  return mapping_.IsValid();
}

void* FakeGpuMemoryBuffer::memory(size_t plane) {
  if (!mapping_.IsValid()) return nullptr;
  return static_cast<uint8_t*>(mapping_.memory()) + PlaneOffset(plane);
}

void FakeGpuMemoryBuffer::Unmap() {
  // An Unmap without a Map is ignored, so the count never drops below zero.
  if (map_count_ > 0 && --map_count_ == 0) mapping_ = base::WritableSharedMemoryMapping();
}

int FakeGpuMemoryBuffer::stride(size_t plane) const { return StrideOf(size_, format_, plane); }

gfx::GpuMemoryBufferHandle FakeGpuMemoryBuffer::CloneHandle() const {
  gfx::GpuMemoryBufferHandle handle(region_.Duplicate());
  handle.id = id_;
  // The handle carries the stride of the first plane only.
  handle.stride = static_cast<uint32_t>(stride(0));
  return handle;
}

size_t FakeGpuMemoryBuffer::PlaneOffset(size_t plane) const {
  // The UV plane starts right after the Y rows, at byte 15 for 5x3.
  return plane == 0 ? 0 : static_cast<size_t>(stride(0)) * static_cast<size_t>(size_.height());
}

}  // namespace media
