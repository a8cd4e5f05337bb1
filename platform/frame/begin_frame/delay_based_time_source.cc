#include "platform/frame/begin_frame/delay_based_time_source.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"

namespace loom {

DelayBasedTimeSource::DelayBasedTimeSource(
    base::scoped_refptr<base::SingleThreadTaskRunner> task_runner,
    const base::TickClock* tick_clock)
    : task_runner_(std::move(task_runner)), tick_clock_(tick_clock) {}

DelayBasedTimeSource::~DelayBasedTimeSource() = default;

void DelayBasedTimeSource::SetTimebaseAndInterval(base::TimeTicks timebase,
                                                  base::TimeDelta interval) {
  timebase_ = timebase;
  interval_ = interval.is_negative() ? base::TimeDelta() : interval;
  if (active_) PostNextTickTask(Now());
}

void DelayBasedTimeSource::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  if (active) {
    PostNextTickTask(Now());
    return;
  }
  tick_closure_.Cancel();
  next_tick_time_ = base::TimeTicks();
}

base::TimeTicks DelayBasedTimeSource::Now() const {
  return tick_clock_ ? tick_clock_->NowTicks() : base::TimeTicks::Now();
}

void DelayBasedTimeSource::PostNextTickTask(base::TimeTicks now) {
  // A tick whose time has come still fires: a vsync update that arrives while it waits in the
  // queue, as one told at that very vsync does, would otherwise drop a whole frame.
  if (!tick_closure_.IsCancelled() && next_tick_time_ <= now) return;
  base::TimeTicks target = now.SnappedToNextTick(timebase_, interval_);
  // Never tick the same grid time twice.
  if (target <= last_tick_time_ && interval_.is_positive()) target = last_tick_time_ + interval_;
  // Vsync updates arrive every frame and mostly leave the pending tick where it is.
  if (!tick_closure_.IsCancelled() && target == next_tick_time_) return;
  next_tick_time_ = target;
  tick_closure_.Reset(base::BindOnce(&DelayBasedTimeSource::OnTimerFired, base::Unretained(this)));
  task_runner_->PostDelayedTask(FROM_HERE, tick_closure_.callback(), target - now);
}

void DelayBasedTimeSource::OnTimerFired() {
  const base::TimeTicks now = Now();
  base::TimeTicks tick = now.SnappedToNextTick(timebase_, interval_);
  if (tick > now) tick -= interval_;
  last_tick_time_ = tick;
  PostNextTickTask(now);
  if (client_) client_->OnTimerTick();
}

}  // namespace loom
