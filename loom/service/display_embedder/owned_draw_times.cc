/*
 * Merges drawing times into one entry per client under a lock; Take hands over the whole list and
 * leaves an empty one.
 */
#include "loom/service/display_embedder/owned_draw_times.h"

#include <utility>

#include "platform/base/numerics/clamped_math.h"

namespace loom {

OwnedDrawTimes::OwnedDrawTimes() = default;
OwnedDrawTimes::~OwnedDrawTimes() = default;

void OwnedDrawTimes::Add(std::span<const ClientDrawTime> owners, int64_t nanoseconds) {
  base::AutoLock hold(lock_);
  ShareNanoseconds(owners, nanoseconds,
                   [this](const std::optional<uint32_t>& client, int64_t share) {
                     lock_.AssertAcquired();
                     ClientDrawTime& entry = EntryOfClient(times_, client);
                     entry.nanoseconds = base::ClampAdd(entry.nanoseconds, share);
                   });
}

void OwnedDrawTimes::Take(std::vector<ClientDrawTime>* times) {
  // Cleared before locking, so dropping old entries never holds up Add; the swap then leaves
  // `times_` empty.
  times->clear();
  base::AutoLock hold(lock_);
  std::swap(*times, times_);
}

}  // namespace loom
