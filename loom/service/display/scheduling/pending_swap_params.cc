/*
 * Folds the limits into one upper bound, skipping unset ones: default 2 with limits 3 and 1 gives
 * 3.
 */
#include "loom/service/display/scheduling/pending_swap_params.h"

#include <algorithm>

namespace loom {

int32_t PendingSwapParams::GetMax() const {
  int32_t max = default_limit;
  if (limit_below_11_5ms) max = std::max(max, *limit_below_11_5ms);
  if (limit_below_8_5ms) max = std::max(max, *limit_below_8_5ms);
  return max;
}

}  // namespace loom
