/*
 * Passes a mapped range from one object to another on a move, and unmaps it when its current
 * holder is destroyed or assigned over.
 */
#include "platform/base/memory/shared_memory_mapping.h"

#include <utility>

namespace base {

SharedMemoryMapping::SharedMemoryMapping() = default;

SharedMemoryMapping::SharedMemoryMapping(const subtle::MappedRange& range,
                                         const UnguessableToken& guid)
    : range_(range), guid_(guid) {}

SharedMemoryMapping::SharedMemoryMapping(SharedMemoryMapping&& other) noexcept
    : range_(std::exchange(other.range_, {})), guid_(std::exchange(other.guid_, {})) {}

SharedMemoryMapping& SharedMemoryMapping::operator=(SharedMemoryMapping&& other) noexcept {
  // Self-assignment would otherwise unmap the range and then keep pointing at it.
  if (this != &other) {
    subtle::UnmapRange(range_);
    range_ = std::exchange(other.range_, {});
    guid_ = std::exchange(other.guid_, {});
  }
  return *this;
}

SharedMemoryMapping::~SharedMemoryMapping() { subtle::UnmapRange(range_); }

}  // namespace base
