/*
 * Sorts the claims by demand, then walks them once, capping each at an equal part of what is still
 * left.
 */
#include "loom/service/display/aggregation/max_min_shares.h"

#include <algorithm>

namespace loom {

int64_t DivideMaxMin(int64_t total, std::span<MaxMinClaim*> claims) {
  std::sort(claims.begin(), claims.end(), [](const MaxMinClaim* a, const MaxMinClaim* b) {
    return a->demand != b->demand ? a->demand < b->demand : a->tie_break < b->tie_break;
  });
  int64_t left = std::max<int64_t>(total, 0);
  // With a total of 10 and demands 2, 5 and 9, each part is 4, giving shares 2, 4 and 4.
  for (size_t i = 0; i < claims.size(); ++i) {
    const auto others = static_cast<int64_t>(claims.size() - i);
    // Rounded up: `left` is not negative, so this cannot overflow.
    const int64_t part = left / others + (left % others != 0);
    claims[i]->share = std::clamp<int64_t>(claims[i]->demand, 0, part);
    left -= claims[i]->share;
  }
  return left;
}

}  // namespace loom
