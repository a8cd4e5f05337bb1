#ifndef PLATFORM_MEDIA_VIDEO_BITSTREAM_BUFFER_H_
#define PLATFORM_MEDIA_VIDEO_BITSTREAM_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"

namespace media {

// A compressed buffer handed to a hardware decoder: `size` bytes at `offset` of a shared
// region, named by `id` in the decoder's notifications. Move-only.
class LOOM_PLATFORM_EXPORT BitstreamBuffer {
 public:
  BitstreamBuffer();
  BitstreamBuffer(int32_t id, base::UnsafeSharedMemoryRegion region, size_t size,
                  uint64_t offset = 0, base::TimeDelta presentation_timestamp = {});
  BitstreamBuffer(BitstreamBuffer&&);
  BitstreamBuffer& operator=(BitstreamBuffer&&);
  ~BitstreamBuffer();

  int32_t id() const { return id_; }
  size_t size() const { return size_; }
  uint64_t offset() const { return offset_; }
  base::TimeDelta presentation_timestamp() const { return presentation_timestamp_; }
  const base::UnsafeSharedMemoryRegion& region() const { return region_; }
  base::UnsafeSharedMemoryRegion TakeRegion() { return std::move(region_); }

 private:
  int32_t id_ = -1;
  base::UnsafeSharedMemoryRegion region_;
  size_t size_ = 0;
  uint64_t offset_ = 0;
  base::TimeDelta presentation_timestamp_;
};

}  // namespace media

#endif  // PLATFORM_MEDIA_VIDEO_BITSTREAM_BUFFER_H_
