/*
 * Draws ids from an atomic counter that starts at 1, past the null value 0.
 */
#include "platform/gpu/command_buffer_id.h"

#include <atomic>

namespace gpu {

CommandBufferId NextInProcessCommandBufferId() {
  static std::atomic<uint64_t> next_id{1};
  return CommandBufferId::FromUnsafeValue(next_id.fetch_add(1, std::memory_order_relaxed));
}

}  // namespace gpu
