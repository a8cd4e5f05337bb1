/*
 * Describes a captured frame to its consumer: a move-only tagged union for the pixels, and a plain
 * record for format and geometry. A handle comes from a named factory, or is default-constructed
 * and then filled in. The reader asks which() and calls the getter for that tag, which returns a
 * reference into the handle, so the payload can be moved out or replaced in place.
 */
#ifndef PLATFORM_MEDIA_CAPTURE_VIDEO_BUFFER_HANDLE_H_
#define PLATFORM_MEDIA_CAPTURE_VIDEO_BUFFER_HANDLE_H_

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/memory/scoped_fd.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/gpu/mailbox_holder.h"
#include "platform/media/base/video_frame_metadata.h"
#include "platform/media/base/video_types.h"

namespace media::wire {

// Shared memory named by a file descriptor, with the bytes it holds.
struct SharedMemoryViaRawFileDescriptor {
  base::ScopedFD file_descriptor_handle;
  uint32_t shared_memory_size_in_bytes = 0;
};

// The textures of a frame, one per plane.
struct MailboxBufferHandleSet {
  std::vector<gpu::MailboxHolder> mailbox_holder;
};

// How a captured frame's pixels reach its consumer. Move-only.
class LOOM_PLATFORM_EXPORT VideoBufferHandle {
 public:
  // The order must follow the alternatives of Value, because which() casts the variant's index
  // straight to this type: index 3 is kMailboxHandles.
  enum class Tag {
    kSharedBufferHandle,
    kReadOnlyShmemRegion,
    kSharedMemoryViaRawFileDescriptor,
    kMailboxHandles,
    kGpuMemoryBufferHandle,
  };

  static VideoBufferHandle NewSharedBufferHandle(base::UnsafeSharedMemoryRegion region);
  static VideoBufferHandle NewReadOnlyShmemRegion(base::ReadOnlySharedMemoryRegion region);
  static VideoBufferHandle NewSharedMemoryViaRawFileDescriptor(
      SharedMemoryViaRawFileDescriptor memory);
  static VideoBufferHandle NewMailboxHandles(MailboxBufferHandleSet handles);
  static VideoBufferHandle NewGpuMemoryBufferHandle(gfx::GpuMemoryBufferHandle handle);

  // An invalid shared buffer: what a reader fills in.
  VideoBufferHandle();
  VideoBufferHandle(VideoBufferHandle&&);
  VideoBufferHandle& operator=(VideoBufferHandle&&);
  ~VideoBufferHandle();

  Tag which() const { return static_cast<Tag>(value_.index()); }
  bool is_read_only_shmem_region() const { return which() == Tag::kReadOnlyShmemRegion; }
  bool is_gpu_memory_buffer_handle() const { return which() == Tag::kGpuMemoryBufferHandle; }

  // Check which() before calling a getter: std::get converts nothing and throws
  // std::bad_variant_access when another alternative is held.
  base::UnsafeSharedMemoryRegion& get_shared_buffer_handle() { return std::get<0>(value_); }
  base::ReadOnlySharedMemoryRegion& get_read_only_shmem_region() { return std::get<1>(value_); }
  SharedMemoryViaRawFileDescriptor& get_shared_memory_via_raw_file_descriptor() {
    return std::get<2>(value_);
  }
  MailboxBufferHandleSet& get_mailbox_handles() { return std::get<3>(value_); }
  gfx::GpuMemoryBufferHandle& get_gpu_memory_buffer_handle() { return std::get<4>(value_); }

 private:
  using Value = std::variant<base::UnsafeSharedMemoryRegion, base::ReadOnlySharedMemoryRegion,
                             SharedMemoryViaRawFileDescriptor, MailboxBufferHandleSet,
                             gfx::GpuMemoryBufferHandle>;
  // Private, so that outside code picks an alternative by factory name and not by index.
  explicit VideoBufferHandle(Value value);

  Value value_;
};

// Strides of a premapped frame's planes.
struct PlaneStrides {
  // Equality compares all four entries, so those beyond the planes in use should be left at zero.
  uint32_t stride_by_plane[4] = {0, 0, 0, 0};

  friend bool operator==(const PlaneStrides&, const PlaneStrides&) = default;
};

// What the consumer is told of a captured frame beside its buffer.
struct VideoFrameInfo {
  base::TimeDelta timestamp;
  VideoFrameMetadata metadata;
  VideoPixelFormat pixel_format = PIXEL_FORMAT_UNKNOWN;
  gfx::Size coded_size;
  gfx::Rect visible_rect;
  gfx::ColorSpace color_space;
  bool is_premapped = false;
  // An empty optional is distinct from four zero strides, so a reader can tell strides that were
  // not given from strides given as zero.
  std::optional<PlaneStrides> strides;
};

}  // namespace media::wire

#endif  // PLATFORM_MEDIA_CAPTURE_VIDEO_BUFFER_HANDLE_H_
