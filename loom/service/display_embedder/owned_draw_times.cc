#include "loom/service/display_embedder/owned_draw_times.h"

#include <algorithm>
#include <utility>

#include "platform/base/numerics/clamped_math.h"

namespace loom {

OwnedDrawTimes::OwnedDrawTimes() = default;
OwnedDrawTimes::~OwnedDrawTimes() = default;

void OwnedDrawTimes::Add(std::span<const ClientDrawTime> owners, int64_t nanoseconds) {
  if (owners.empty() || nanoseconds <= 0) return;
  int64_t recorded = 0;
  for (const ClientDrawTime& owner : owners)
    recorded = base::ClampAdd(recorded, std::max<int64_t>(owner.nanoseconds, 0));
  base::AutoLock hold(lock_);
  for (const ClientDrawTime& owner : owners) {
    const double share = recorded > 0
                             ? static_cast<double>(std::max<int64_t>(owner.nanoseconds, 0)) /
                                   static_cast<double>(recorded)
                             : 1.0 / static_cast<double>(owners.size());
    auto it = std::find_if(times_.begin(), times_.end(),
                           [&](const ClientDrawTime& time) { return time.client == owner.client; });
    if (it == times_.end()) it = times_.insert(it, {.client = owner.client});
    it->nanoseconds = base::ClampAdd(
        it->nanoseconds, static_cast<int64_t>(share * static_cast<double>(nanoseconds)));
  }
}

void OwnedDrawTimes::Take(std::vector<ClientDrawTime>* times) {
  times->clear();
  base::AutoLock hold(lock_);
  std::swap(*times, times_);
}

}  // namespace loom
