/*
 * Appends events under a lock and wakes a waiting test, which counts them again after each wake-up
 * until enough have come or the deadline passes.
 */
#include "testing/media/event_log.h"

#include <utility>

#include "gtest/gtest.h"
#include "platform/base/test/run_on.h"
#include "platform/base/time/time.h"

namespace media {

void EventLog::Record(std::string event) {
  {
    base::AutoLock hold(lock_);
    events_.push_back(std::move(event));
  }
  arrived_.Signal();
}

std::vector<std::string> EventLog::WaitFor(size_t count) {
  const base::TimeTicks deadline = base::TimeTicks::Now() + base::test::kThreadTimeout;
  while (true) {
    {
      base::AutoLock hold(lock_);
      // Checked before the deadline, so events that came just in time still count. The result may
      // hold more than `count`.
      if (events_.size() >= count) return events_;
      if (base::TimeTicks::Now() >= deadline) {
        ADD_FAILURE() << "waited for " << count << " " << what_ << "; " << events_.size()
                      << " came";
        std::vector<std::string> events = events_;
        events.resize(count);
        return events;
      }
    }
    arrived_.TimedWait(deadline - base::TimeTicks::Now());
  }
}

std::vector<std::string> EventLog::events() const {
  base::AutoLock hold(lock_);
  return events_;
}

void EventLog::Clear() {
  base::AutoLock hold(lock_);
  events_.clear();
}

}  // namespace media
