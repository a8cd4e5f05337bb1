#include "platform/frame/begin_frame/delay_based_begin_frame_source.h"

#include <utility>

#include "platform/base/check.h"
#include "platform/frame/begin_frame/begin_frame_observer.h"

namespace loom {

DelayBasedBeginFrameSource::DelayBasedBeginFrameSource(
    std::unique_ptr<DelayBasedTimeSource> time_source, uint32_t restart_id)
    : SyntheticBeginFrameSource(restart_id), time_source_(std::move(time_source)) {
  time_source_->SetClient(this);
}

DelayBasedBeginFrameSource::~DelayBasedBeginFrameSource() { time_source_->SetClient(nullptr); }

void DelayBasedBeginFrameSource::AddObserver(BeginFrameObserver* obs) {
  DCHECK(obs);
  DCHECK(!observers_.HasObserver(obs));
  observers_.AddObserver(obs);
  time_source_->SetActive(true);
  SetBeginFramesRequested(true);

  // The frame under way started at the last grid time and is due at the next one; when the next
  // one is now, its tick brings the observer a fresh frame instead.
  const base::TimeTicks next_tick = time_source_->NextTickTime();
  if (is_gpu_busy() || next_tick <= time_source_->Now()) return;
  BeginFrameArgs missed = ArgsForFrameAt(next_tick - time_source_->Interval());
  missed.type = BeginFrameArgs::MISSED;
  FilterAndIssueBeginFrame(obs, missed);
}

void DelayBasedBeginFrameSource::RemoveObserver(BeginFrameObserver* obs) {
  observers_.RemoveObserver(obs);
  if (!observers_.empty()) return;
  time_source_->SetActive(false);
  SetBeginFramesRequested(false);
}

void DelayBasedBeginFrameSource::SetDynamicBeginFrameDeadlineOffsetSource(
    DynamicBeginFrameDeadlineOffsetSource* offset_source) {
  generator_.set_dynamic_begin_frame_deadline_offset_source(offset_source);
}

void DelayBasedBeginFrameSource::OnUpdateVSyncParameters(base::TimeTicks timebase,
                                                         base::TimeDelta interval) {
  // The interval comes from the display or the browser; a frame source cannot run at zero or
  // negative intervals.
  if (!interval.is_positive()) interval = BeginFrameArgs::DefaultInterval();
  time_source_->SetTimebaseAndInterval(timebase, interval);
}

void DelayBasedBeginFrameSource::OnTimerTick() {
  if (RequestCallbackOnGpuAvailable()) return;
  const BeginFrameArgs args = ArgsForFrameAt(time_source_->LastTickTime());
  for (BeginFrameObserver& obs : observers_) FilterAndIssueBeginFrame(&obs, args);
}

BeginFrameArgs DelayBasedBeginFrameSource::ArgsForFrameAt(base::TimeTicks frame_time) {
  if (last_begin_frame_args_.IsValid() && frame_time <= last_begin_frame_args_.frame_time)
    return last_begin_frame_args_;
  const base::TimeDelta interval = time_source_->Interval();
  last_begin_frame_args_ =
      generator_.GenerateBeginFrameArgs(source_id(), frame_time, frame_time + interval, interval);
  return last_begin_frame_args_;
}

}  // namespace loom
