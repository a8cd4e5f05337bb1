/*
 * Makes, checks and maps image buffers that live in shared memory. CreateGpuMemoryBuffer()
 * allocates a region and describes it in a handle; CreateFromHandle() turns a handle into a client
 * object once IsHandleValid() has measured it against its region. The object maps the region on
 * the first Map(), gives out plane addresses while the mapping lasts, and drops it when the
 * Unmap() calls balance the successful Map() calls. Destroying the object runs the owner's
 * callback with the last sync token set.
 */
#include "platform/gpu/ipc/common/gpu_memory_buffer_impl.h"

#include <limits>
#include <utility>

#include "platform/base/check_op.h"
#include "platform/gfx/buffer_format_util.h"

namespace gpu {

GpuMemoryBufferImpl::GpuMemoryBufferImpl(gfx::GpuMemoryBufferId id, const gfx::Size& size,
                                         gfx::BufferFormat format, DestructionCallback callback)
    : id_(id), size_(size), format_(format), callback_(std::move(callback)) {}

GpuMemoryBufferImpl::~GpuMemoryBufferImpl() {
  // A null callback is allowed and skipped. The token is a default-constructed one unless
  // set_destruction_sync_token() was called.
  if (callback_) std::move(callback_).Run(destruction_sync_token_);
}

gfx::GpuMemoryBufferHandle GpuMemoryBufferImplSharedMemory::CreateGpuMemoryBuffer(
    gfx::GpuMemoryBufferId id, const gfx::Size& size, gfx::BufferFormat format,
    gfx::BufferUsage usage) {
  size_t buffer_size = 0;
  size_t row_size = 0;
  // The checks stop at the first failure. The last one keeps the row size within the 32 bits that
  // the handle's stride is cast to below.
  if (!IsSizeValidForFormat(size, format) ||
      !gfx::BufferSizeForBufferFormatChecked(size, format, &buffer_size) ||
      !gfx::RowSizeForBufferFormatChecked(static_cast<size_t>(size.width()), format, 0,
                                          &row_size) ||
      row_size > std::numeric_limits<uint32_t>::max()) {
    return gfx::GpuMemoryBufferHandle();
  }
  base::UnsafeSharedMemoryRegion region = base::UnsafeSharedMemoryRegion::Create(buffer_size);
  if (!region.IsValid()) return gfx::GpuMemoryBufferHandle();
  gfx::GpuMemoryBufferHandle handle(std::move(region));
  handle.id = id;
  handle.offset = 0;
  // Rows are packed: the stride is exactly the first plane's row size, which is also what
  // IsHandleValid() demands of multi-plane formats.
  handle.stride = static_cast<uint32_t>(row_size);
  return handle;
}

bool GpuMemoryBufferImplSharedMemory::IsSizeValidForFormat(const gfx::Size& size,
                                                           gfx::BufferFormat format) {
  return !size.IsEmpty() && size.width() <= kMaxBufferDimension &&
         size.height() <= kMaxBufferDimension;
}

bool GpuMemoryBufferImplSharedMemory::IsHandleValid(const gfx::GpuMemoryBufferHandle& handle,
                                                    const gfx::Size& size,
                                                    gfx::BufferFormat format) {
  if (handle.type != gfx::SHARED_MEMORY_BUFFER || !handle.region.IsValid() ||
      !IsSizeValidForFormat(size, format)) {
    return false;
  }
  size_t row_size = 0;
  size_t buffer_size = 0;
  if (!gfx::RowSizeForBufferFormatChecked(static_cast<size_t>(size.width()), format, 0,
                                          &row_size) ||
      !gfx::BufferSizeForBufferFormatChecked(size, format, &buffer_size)) {
    return false;
  }
  // For one plane, the stride decides the size. With 400-byte rows, 10 rows, a stride of 512 and
  // an offset of 64, the region must have at least 512 * 10 + 64 = 5184 bytes, not the packed
  // 4064.
  size_t needed = buffer_size;
  // Only a single plane may be padded: memory() finds later planes from size and format alone, so
  // a longer stride in a multi-plane buffer would not match those offsets.
  if (gfx::NumberOfPlanesForLinearBufferFormat(format) == 1) {
    if (handle.stride < row_size) return false;
    if (__builtin_mul_overflow(static_cast<size_t>(handle.stride),
                               static_cast<size_t>(size.height()), &needed)) {
      return false;
    }
  } else if (handle.stride != row_size) {
    return false;
  }
  // A sum that wrapped around would look small and pass the comparison, so overflow counts as not
  // fitting.
  size_t end = 0;
  return !__builtin_add_overflow(needed, static_cast<size_t>(handle.offset), &end) &&
         end <= handle.region.GetSize();
}

std::unique_ptr<GpuMemoryBufferImplSharedMemory> GpuMemoryBufferImplSharedMemory::CreateFromHandle(
    gfx::GpuMemoryBufferHandle handle, const gfx::Size& size, gfx::BufferFormat format,
    gfx::BufferUsage usage, DestructionCallback callback) {
  // On this path the callback is dropped without being run; the null result is the only sign of
  // failure.
  if (!IsHandleValid(handle, size, format)) return nullptr;
  // The constructor is private, which std::make_unique cannot reach.
  return std::unique_ptr<GpuMemoryBufferImplSharedMemory>(
      new GpuMemoryBufferImplSharedMemory(handle.id, size, format, std::move(callback),
                                          std::move(handle.region), handle.offset, handle.stride));
}

GpuMemoryBufferImplSharedMemory::GpuMemoryBufferImplSharedMemory(
    gfx::GpuMemoryBufferId id, const gfx::Size& size, gfx::BufferFormat format,
    DestructionCallback callback, base::UnsafeSharedMemoryRegion region, uint32_t offset,
    uint32_t stride)
    : GpuMemoryBufferImpl(id, size, format, std::move(callback)),
      region_(std::move(region)),
      offset_(offset),
      stride_(stride) {}

GpuMemoryBufferImplSharedMemory::~GpuMemoryBufferImplSharedMemory() = default;

bool GpuMemoryBufferImplSharedMemory::Map() {
  // Nested calls share one mapping and only raise the count. A failed call leaves the count alone,
  // so it must not be paired with an Unmap().
  if (!mapping_.IsValid()) {
    mapping_ = region_.Map();
    if (!mapping_.IsValid()) return false;
  }
  ++map_count_;
  return true;
}

void* GpuMemoryBufferImplSharedMemory::memory(size_t plane) {
  // Needs a successful Map() that has not been balanced yet; otherwise the process stops here.
  CHECK(mapping_.IsValid());
  CHECK_LT(plane, gfx::NumberOfPlanesForLinearBufferFormat(GetFormat()));
  return static_cast<uint8_t*>(mapping_.memory()) + offset_ +
         gfx::BufferOffsetForBufferFormat(GetSize(), GetFormat(), plane);
}

void GpuMemoryBufferImplSharedMemory::Unmap() {
  DCHECK(map_count_ > 0);
  // Assigning an empty mapping releases the old one, so pointers obtained from memory() are
  // invalid after the last Unmap().
  if (--map_count_ == 0) mapping_ = base::WritableSharedMemoryMapping();
}

int GpuMemoryBufferImplSharedMemory::stride(size_t plane) const {
  // Plane 0 reports the handle's stride, which may include padding; the other planes are packed,
  // so theirs is computed from the width.
  if (plane == 0) return static_cast<int>(stride_);
  size_t row_size = 0;
  if (!gfx::RowSizeForBufferFormatChecked(static_cast<size_t>(GetSize().width()), GetFormat(),
                                          plane, &row_size)) {
    return 0;
  }
  return static_cast<int>(row_size);
}

gfx::GpuMemoryBufferHandle GpuMemoryBufferImplSharedMemory::CloneHandle() const {
  gfx::GpuMemoryBufferHandle handle(region_.Duplicate());
  // If duplicating the region failed, the handle goes back without id, offset or stride filled in,
  // and callers can tell by its invalid region.
  if (handle.region.IsValid()) {
    handle.id = GetId();
    handle.offset = offset_;
    handle.stride = stride_;
  }
  return handle;
}

std::unique_ptr<GpuMemoryBufferImpl> GpuMemoryBufferSupport::CreateGpuMemoryBufferImplFromHandle(
    gfx::GpuMemoryBufferHandle handle, const gfx::Size& size, gfx::BufferFormat format,
    gfx::BufferUsage usage, GpuMemoryBufferImpl::DestructionCallback callback) {
  return GpuMemoryBufferImplSharedMemory::CreateFromHandle(std::move(handle), size, format, usage,
                                                           std::move(callback));
}

}  // namespace gpu
