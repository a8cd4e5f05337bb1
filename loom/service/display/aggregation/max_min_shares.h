#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_MAX_MIN_SHARES_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_MAX_MIN_SHARES_H_

#include <cstdint>
#include <span>

namespace loom {

// One claimant on a divided amount: what it asks for, and the share it is given.
struct MaxMinClaim {
  int64_t demand = 0;
  // Orders claims of equal demand, so that a division never depends on the order of the list.
  uint64_t tie_break = 0;
  int64_t share = 0;
};

// Divides `total` among `claims` max-min: the smallest demands are met first, no claim gets
// more than it asks, and what one leaves goes to the others in equal parts. Parts are rounded
// up, so that a claim asking for a little is given it even where the claims outnumber the
// total's units. Reorders `claims` by demand; returns what is left.
int64_t DivideMaxMin(int64_t total, std::span<MaxMinClaim*> claims);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_MAX_MIN_SHARES_H_
