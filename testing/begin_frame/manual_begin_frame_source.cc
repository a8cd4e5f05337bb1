/*
 * Lets a test drive begin frames by hand and read back what users of the source told it. Tick
 * builds the args and sends them through the base class to the observers. The source is also its
 * own client, which is how changes in demand reach OnNeedsBeginFrames.
 */
#include "testing/begin_frame/manual_begin_frame_source.h"

namespace loom {

ManualBeginFrameSource::ManualBeginFrameSource(uint32_t restart_id)
    : ExternalBeginFrameSource(this, restart_id) {}

ManualBeginFrameSource::~ManualBeginFrameSource() = default;

BeginFrameArgs ManualBeginFrameSource::CreateBeginFrameArgs(base::TimeTicks frame_time,
                                                            base::TimeDelta interval) {
  // Each call uses up a number, even if the args are never sent: creating args once between two
  // ticks leaves a gap of one in the observers' sequence.
  return BeginFrameArgs::Create(source_id(), next_sequence_number_++, frame_time,
                                frame_time + interval, interval, BeginFrameArgs::NORMAL);
}

BeginFrameArgs ManualBeginFrameSource::Tick(base::TimeTicks frame_time, base::TimeDelta interval) {
  const BeginFrameArgs args = CreateBeginFrameArgs(frame_time, interval);
  OnBeginFrame(args);
  return args;
}

void ManualBeginFrameSource::DidFinishFrame(BeginFrameObserver* obs) {
  ++did_finish_frame_count_;
  last_finished_observer_ = obs;
}

void ManualBeginFrameSource::SetDynamicBeginFrameDeadlineOffsetSource(
    DynamicBeginFrameDeadlineOffsetSource* offset_source) {
  deadline_offset_source_ = offset_source;
}

void ManualBeginFrameSource::SetPreferredInterval(base::TimeDelta interval) {
  preferred_interval_ = interval;
}

void ManualBeginFrameSource::OnNeedsBeginFrames(bool needs_begin_frames) {
  needs_begin_frames_ = needs_begin_frames;
}

}  // namespace loom
