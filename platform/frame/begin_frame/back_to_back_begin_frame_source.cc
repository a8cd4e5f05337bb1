/*
 * Issues begin frames as fast as the observers finish them. The ready ones are in
 * pending_observers_; once all are ready, MaybeScheduleFrame activates the time source, whose tick
 * empties the set and hands out one frame. DidFinishFrame refills it, and a timer stands in for
 * answers that do not come.
 */
#include "platform/frame/begin_frame/back_to_back_begin_frame_source.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/frame/begin_frame/begin_frame_observer.h"

namespace loom {

BackToBackBeginFrameSource::BackToBackBeginFrameSource(
    std::unique_ptr<DelayBasedTimeSource> time_source)
    : SyntheticBeginFrameSource(0), time_source_(std::move(time_source)) {
  time_source_->SetClient(this);
  // A zero interval makes the time source tick as soon as it is activated.
  time_source_->SetTimebaseAndInterval(base::TimeTicks(), base::TimeDelta());
}

BackToBackBeginFrameSource::~BackToBackBeginFrameSource() { time_source_->SetClient(nullptr); }

void BackToBackBeginFrameSource::AddObserver(BeginFrameObserver* obs) {
  DCHECK(obs);
  DCHECK(!observers_.contains(obs));
  observers_.insert(obs);
  pending_observers_.insert(obs);
  SetBeginFramesRequested(true);
  MaybeScheduleFrame();
}

void BackToBackBeginFrameSource::RemoveObserver(BeginFrameObserver* obs) {
  observers_.erase(obs);
  pending_observers_.erase(obs);
  // The one leaving may be the only one not ready: with three observers and two ready, its removal
  // makes two of two and starts the next frame.
  if (!observers_.empty()) {
    MaybeScheduleFrame();
    return;
  }
  time_source_->SetActive(false);
  late_observers_timer_.Stop();
  SetBeginFramesRequested(false);
}

void BackToBackBeginFrameSource::DidFinishFrame(BeginFrameObserver* obs) {
  if (!observers_.contains(obs)) return;
  pending_observers_.insert(obs);
  MaybeScheduleFrame();
}

void BackToBackBeginFrameSource::OnTimerTick() {
  // Each activation is good for one tick; the next waits for MaybeScheduleFrame.
  time_source_->SetActive(false);
  // The ready set is left untouched, so OnGpuNoLongerBusy can schedule this frame again.
  if (RequestCallbackOnGpuAvailable()) return;
  const base::TimeTicks frame_time = time_source_->LastTickTime();
  const base::TimeDelta interval = BeginFrameArgs::DefaultInterval();
  const BeginFrameArgs args =
      BeginFrameArgs::Create(source_id(), next_sequence_number_++, frame_time,
                             frame_time + interval, interval, BeginFrameArgs::NORMAL);

  // Iterates over a copy, since observers may finish or leave during the loop and so change the
  // set.
  issuing_.assign(pending_observers_.begin(), pending_observers_.end());
  pending_observers_.clear();
  for (BeginFrameObserver* obs : issuing_) {
    // An observer may leave while an earlier one handles the frame.
    if (!observers_.contains(obs)) continue;
    // One that is not handed the frame owes no answer and stays ready.
    if (!FilterAndIssueBeginFrame(obs, args)) pending_observers_.insert(obs);
  }
  issuing_.clear();
  // An observer that never answers must not stop every other observer's frames.
  late_observers_timer_.Start(FROM_HERE, interval,
                              base::BindOnce(&BackToBackBeginFrameSource::OnLateObserversTimeout,
                                             base::Unretained(this)));
  // If all are ready already, this also stops the timer just started.
  MaybeScheduleFrame();
}

void BackToBackBeginFrameSource::OnGpuNoLongerBusy() { MaybeScheduleFrame(); }

void BackToBackBeginFrameSource::OnLateObserversTimeout() {
  pending_observers_ = observers_;
  MaybeScheduleFrame();
}

void BackToBackBeginFrameSource::MaybeScheduleFrame() {
  if (observers_.empty() || pending_observers_.size() != observers_.size()) return;
  late_observers_timer_.Stop();
  time_source_->SetActive(true);
}

}  // namespace loom
