/*
 * Builds and moves buffers that take over the shared memory region they are given. Size and offset
 * are stored as passed, so the caller must make them fit the region.
 */
#include "platform/media/video/bitstream_buffer.h"

#include <utility>

namespace media {

BitstreamBuffer::BitstreamBuffer() = default;

BitstreamBuffer::BitstreamBuffer(int32_t id, base::UnsafeSharedMemoryRegion region, size_t size,
                                 uint64_t offset, base::TimeDelta presentation_timestamp)
    : id_(id),
      region_(std::move(region)),
      size_(size),
      offset_(offset),
      presentation_timestamp_(presentation_timestamp) {}

// The source loses its region but keeps its id and size, because a defaulted move merely copies
// plain numbers.
BitstreamBuffer::BitstreamBuffer(BitstreamBuffer&&) = default;
BitstreamBuffer& BitstreamBuffer::operator=(BitstreamBuffer&&) = default;
BitstreamBuffer::~BitstreamBuffer() = default;

}  // namespace media
