#ifndef LOOM_SERVICE_DISPLAY_SCHEDULING_PENDING_SWAP_PARAMS_H_
#define LOOM_SERVICE_DISPLAY_SCHEDULING_PENDING_SWAP_PARAMS_H_

#include <cstdint>
#include <optional>

namespace loom {

// How many swaps an output surface lets be in flight. Faster refresh rates may allow more, so
// that a frame can be queued while the previous ones are still being presented.
struct PendingSwapParams {
  explicit PendingSwapParams(int32_t max_pending_swaps) : default_limit(max_pending_swaps) {}

  // The largest of the limits that are set.
  int32_t GetMax() const;

  int32_t default_limit;
  // For begin-frame intervals below 11,500 µs, when set.
  std::optional<int32_t> limit_below_11_5ms;
  // For begin-frame intervals below 8,500 µs, when set.
  std::optional<int32_t> limit_below_8_5ms;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SCHEDULING_PENDING_SWAP_PARAMS_H_
