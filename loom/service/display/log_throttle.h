#ifndef LOOM_SERVICE_DISPLAY_LOG_THROTTLE_H_
#define LOOM_SERVICE_DISPLAY_LOG_THROTTLE_H_

#include "platform/base/time/time.h"

namespace loom {

// Lets a failure that outside input can repeat at will be logged at most once a period: a client
// can cause one for every quad, thousands a frame, and each line costs the process and, sent on,
// its host. One sequence only.
class LogThrottle {
 public:
  explicit LogThrottle(base::TimeDelta period) : period_(period) {}

  // Whether a line may be logged now; when it may, the period starts again.
  [[nodiscard]] bool Allow() {
    const base::TimeTicks now = base::TimeTicks::Now();
    if (!last_.is_null() && now - last_ < period_) return false;
    last_ = now;
    return true;
  }

 private:
  const base::TimeDelta period_;
  base::TimeTicks last_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_LOG_THROTTLE_H_
