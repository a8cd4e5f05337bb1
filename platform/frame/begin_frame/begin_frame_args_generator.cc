/*
 * Numbers each frame from the time elapsed since the previous one and pulls its deadline forward
 * by an optional offset. The last number and frame time carry over between calls, so one generator
 * serves one sequence.
 */
#include "platform/frame/begin_frame/begin_frame_args_generator.h"

#include <algorithm>

#include "platform/frame/begin_frame/dynamic_begin_frame_deadline_offset_source.h"

namespace loom {

BeginFrameArgs BeginFrameSource::BeginFrameArgsGenerator::GenerateBeginFrameArgs(
    uint64_t source_id, base::TimeTicks frame_time, base::TimeTicks deadline,
    base::TimeDelta interval) {
  // Must run before last_frame_time_ is overwritten, or the elapsed time would be zero.
  last_sequence_number_ = NextSequenceNumber(frame_time, interval);
  last_frame_time_ = frame_time;
  if (const DynamicBeginFrameDeadlineOffsetSource* offset_source = offset_source_.get())
    deadline -= offset_source->GetDeadlineOffset(interval);
  return BeginFrameArgs::Create(source_id, last_sequence_number_, frame_time, deadline, interval,
                                BeginFrameArgs::NORMAL);
}

void BeginFrameSource::BeginFrameArgsGenerator::set_dynamic_begin_frame_deadline_offset_source(
    const DynamicBeginFrameDeadlineOffsetSource* offset_source) {
  offset_source_ = offset_source ? offset_source->GetWeakPtr() : nullptr;
}

uint64_t BeginFrameSource::BeginFrameArgsGenerator::NextSequenceNumber(
    base::TimeTicks frame_time, base::TimeDelta interval) const {
  if (last_sequence_number_ == BeginFrameArgs::kInvalidFrameNumber)
    return BeginFrameArgs::kStartingFrameNumber;
  int64_t steps = 1;
  const base::TimeDelta elapsed = frame_time - last_frame_time_;
  // Adding half an interval rounds to the nearest count: with 16000 us intervals, 23000 us elapsed
  // gives 31000 / 16000 = 1 and 41000 gives 49000 / 16000 = 3. A zero interval would divide by
  // zero, so it keeps the single step.
  if (interval.is_positive() && !interval.is_inf() && elapsed.is_positive() && !elapsed.is_inf())
    steps =
        std::max<int64_t>(1, (elapsed + interval / 2).InMicroseconds() / interval.InMicroseconds());
  return last_sequence_number_ + static_cast<uint64_t>(steps);
}

}  // namespace loom
