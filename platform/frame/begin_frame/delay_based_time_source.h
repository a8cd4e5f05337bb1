#ifndef PLATFORM_FRAME_BEGIN_FRAME_DELAY_BASED_TIME_SOURCE_H_
#define PLATFORM_FRAME_BEGIN_FRAME_DELAY_BASED_TIME_SOURCE_H_

#include "platform/base/cancelable_callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/time/tick_clock.h"
#include "platform/base/time/time.h"

namespace loom {

class DelayBasedTimeSourceClient {
 public:
  virtual void OnTimerTick() = 0;

 protected:
  virtual ~DelayBasedTimeSourceClient() = default;
};

// While active, ticks on a task runner at timebase + n x interval. Ticks that the runner could
// not run in time are skipped, not caught up: a late tick reports the latest grid time that has
// passed and the next one waits for the following grid time. A zero interval ticks as soon as
// the runner gets to it. Used on the runner's thread.
class LOOM_PLATFORM_EXPORT DelayBasedTimeSource {
 public:
  // A null `tick_clock` reads TimeTicks::Now(); otherwise the clock must outlive this.
  explicit DelayBasedTimeSource(base::scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                                const base::TickClock* tick_clock = nullptr);
  DelayBasedTimeSource(const DelayBasedTimeSource&) = delete;
  DelayBasedTimeSource& operator=(const DelayBasedTimeSource&) = delete;
  ~DelayBasedTimeSource();

  // The client is not owned and must outlive this or be replaced.
  void SetClient(DelayBasedTimeSourceClient* client) { client_ = client; }

  // A pending tick moves onto the new grid at once, unless its time has come: then it fires,
  // and the one after it is on the new grid. A negative interval counts as zero.
  void SetTimebaseAndInterval(base::TimeTicks timebase, base::TimeDelta interval);
  base::TimeDelta Interval() const { return interval_; }

  void SetActive(bool active);
  bool Active() const { return active_; }

  // The grid time of the last tick; null before the first.
  base::TimeTicks LastTickTime() const { return last_tick_time_; }
  // The grid time of the pending tick; null while inactive.
  base::TimeTicks NextTickTime() const { return next_tick_time_; }

  base::TimeTicks Now() const;

 private:
  void PostNextTickTask(base::TimeTicks now);
  void OnTimerFired();

  const base::scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  const base::TickClock* const tick_clock_;
  DelayBasedTimeSourceClient* client_ = nullptr;
  base::TimeTicks timebase_;
  base::TimeDelta interval_ = base::Microseconds(16666);
  bool active_ = false;
  base::TimeTicks last_tick_time_;
  base::TimeTicks next_tick_time_;
  base::CancelableOnceClosure tick_closure_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_DELAY_BASED_TIME_SOURCE_H_
