#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_OWNED_DRAW_TIMES_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_OWNED_DRAW_TIMES_H_

#include <cstdint>
#include <span>
#include <vector>

#include "loom/service/display/aggregation/client_time_scales.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"

namespace loom {

// What the GPU thread's drawing of each pass took, charged to the pass's owners: added there,
// taken on the compositor thread once a frame.
class OwnedDrawTimes {
 public:
  OwnedDrawTimes();
  OwnedDrawTimes(const OwnedDrawTimes&) = delete;
  OwnedDrawTimes& operator=(const OwnedDrawTimes&) = delete;
  ~OwnedDrawTimes();

  // Shares `nanoseconds` among `owners` as their recording of the pass took; evenly where that
  // took too little to tell.
  void Add(std::span<const ClientDrawTime> owners, int64_t nanoseconds);
  // Leaves in `times` what was added since the last take.
  void Take(std::vector<ClientDrawTime>* times);

 private:
  base::Lock lock_;
  std::vector<ClientDrawTime> times_ GUARDED_BY(lock_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_OWNED_DRAW_TIMES_H_
