/*
 * Builds begin-frame args, decides which of two describes the later frame, and writes them out for
 * tracing. Validity rests on the interval alone, so the comparison checks the other side's
 * interval before it looks at ids or times.
 */
#include "platform/frame/begin_frame/begin_frame_args.h"

#include "platform/base/check.h"
#include "platform/base/trace_event/traced_value.h"

namespace loom {

// static
BeginFrameArgs BeginFrameArgs::Create(uint64_t source_id, uint64_t sequence_number,
                                      base::TimeTicks frame_time, base::TimeTicks deadline,
                                      base::TimeDelta interval, BeginFrameArgsType type) {
  DCHECK(type == NORMAL || type == MISSED);
  // Fields without a parameter keep their defaults, such as trace id -1 and on_critical_path true.
  BeginFrameArgs args;
  args.frame_id = BeginFrameId(source_id, sequence_number);
  args.frame_time = frame_time;
  args.deadline = deadline;
  args.interval = interval;
  args.type = type;
  return args;
}

// static
std::string BeginFrameArgs::TypeToString(BeginFrameArgsType type) {
  switch (type) {
    case INVALID:
      return "INVALID";
    case NORMAL:
      return "NORMAL";
    case MISSED:
      return "MISSED";
  }
  // Reached only by a number cast to the enum that matches no enumerator, such as 3.
  return "Unknown BeginFrameArgsType value: " + std::to_string(static_cast<int32_t>(type));
}

bool BeginFrameArgs::IsNewerThan(const BeginFrameArgs& other) const {
  if (!other.IsValid()) return true;
  // Within one source the sequence number decides and times are ignored: number 1 is not newer
  // than number 2 even if it starts a second later.
  if (frame_id.source_id == other.frame_id.source_id)
    return frame_id.IsNextInSequenceTo(other.frame_id);
  // Sequences of different sources are unrelated, so only time can order them; at equal times
  // neither is newer.
  return frame_time > other.frame_time;
}

void BeginFrameArgs::AsValueInto(base::trace_event::TracedValue* state) const {
  state->SetString("type", "BeginFrameArgs");
  state->SetString("subtype", TypeToString(type));
  state->SetInteger("source_id", static_cast<int64_t>(frame_id.source_id));
  state->SetInteger("sequence_number", static_cast<int64_t>(frame_id.sequence_number));
  state->SetInteger("frames_throttled_since_last",
                    static_cast<int64_t>(frames_throttled_since_last));
  // Times are written as microseconds since the TimeTicks origin, so 10 s becomes 10000000.
  state->SetInteger("frame_time_us", frame_time.since_origin().InMicroseconds());
  state->SetInteger("deadline_us", deadline.since_origin().InMicroseconds());
  state->SetInteger("interval_us", interval.InMicroseconds());
  state->SetInteger("trace_id", trace_id);
  state->SetBoolean("on_critical_path", on_critical_path);
  state->SetBoolean("animate_only", animate_only);
}

std::unique_ptr<base::trace_event::TracedValue> BeginFrameArgs::AsValue() const {
  auto state = std::make_unique<base::trace_event::TracedValue>();
  AsValueInto(state.get());
  return state;
}

}  // namespace loom
