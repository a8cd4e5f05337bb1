/*
 * Declares how the begin-frame types cross the wire. For writing, the serializer asks the small
 * static getters for one field at a time; for reading, `Read` gets a view of the data and fills
 * the native object, returning false to refuse it. The enum traits serve the type field of the
 * begin-frame args, and the details traits serve the values of the timing map at the end.
 */
#ifndef LOOM_PUBLIC_CPP_COMPOSITING_BEGIN_FRAME_TRAITS_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_BEGIN_FRAME_TRAITS_H_

#include <cstdint>

#include "loom/public/wire/begin_frame.weft-shared.h"
#include "platform/base/containers/flat_map.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/frame_timing_details.h"
#include "platform/frame/frame/frame_deadline.h"
#include "platform/gfx/wire/presentation_traits.h"
#include "platform/weft/base/time_traits.h"

namespace weft {

// NORMAL and MISSED travel as themselves, anything else as INVALID.
template <>
struct EnumTraits<loom::wire::BeginFrameArgsType, loom::BeginFrameArgs::BeginFrameArgsType> {
  static loom::wire::BeginFrameArgsType ToWire(loom::BeginFrameArgs::BeginFrameArgsType input);
  // Accepts 0 to 2, INVALID included, and leaves the output alone when it returns false.
  static bool FromWire(loom::wire::BeginFrameArgsType input,
                       loom::BeginFrameArgs::BeginFrameArgsType* output);
};

// The native frame id has no struct of its own on the wire: the getters split it into source id
// and sequence number, and `Read` joins them again.
template <>
struct StructTraits<loom::wire::BeginFrameArgsDataView, loom::BeginFrameArgs> {
  using Args = loom::BeginFrameArgs;
  static base::TimeTicks frame_time(const Args& a) { return a.frame_time; }
  static base::TimeTicks deadline(const Args& a) { return a.deadline; }
  static base::TimeDelta interval(const Args& a) { return a.interval; }
  static uint64_t source_id(const Args& a) { return a.frame_id.source_id; }
  static uint64_t sequence_number(const Args& a) { return a.frame_id.sequence_number; }
  static uint64_t frames_throttled_since_last(const Args& a) {
    return a.frames_throttled_since_last;
  }
  static int64_t trace_id(const Args& a) { return a.trace_id; }
  static Args::BeginFrameArgsType type(const Args& a) { return a.type; }
  static bool on_critical_path(const Args& a) { return a.on_critical_path; }
  static bool animate_only(const Args& a) { return a.animate_only; }
  // On false the output may be partly overwritten, so a caller must discard it. A sequence number
  // of 0 is not a reason to refuse.
  static bool Read(loom::wire::BeginFrameArgsDataView data, Args* output);
};

// A sequence number of 0 acknowledges no frame: refused, with a failure text.
template <>
struct StructTraits<loom::wire::BeginFrameAckDataView, loom::BeginFrameAck> {
  using Ack = loom::BeginFrameAck;
  static uint64_t source_id(const Ack& a) { return a.frame_id.source_id; }
  static uint64_t sequence_number(const Ack& a) { return a.frame_id.sequence_number; }
  static int64_t trace_id(const Ack& a) { return a.trace_id; }
  static bool has_damage(const Ack& a) { return a.has_damage; }
  // Checks the sequence number before writing to the output, which therefore keeps its old value
  // when the ack is refused.
  static bool Read(loom::wire::BeginFrameAckDataView data, Ack* output);
};

// `FrameDeadline` is read through accessor functions and set through its constructor, so a new
// field needs a change in the getters, the constructor call in `Read` and the wire struct
// together.
template <>
struct StructTraits<loom::wire::FrameDeadlineDataView, loom::FrameDeadline> {
  using Deadline = loom::FrameDeadline;
  static base::TimeTicks frame_start_time(const Deadline& d) { return d.frame_start_time(); }
  static uint32_t deadline_in_frames(const Deadline& d) { return d.deadline_in_frames(); }
  static base::TimeDelta frame_interval(const Deadline& d) { return d.frame_interval(); }
  static bool use_default_lower_bound_deadline(const Deadline& d) {
    return d.use_default_lower_bound_deadline();
  }
  // Assigns the whole deadline after both times were read; a failure changes nothing.
  static bool Read(loom::wire::FrameDeadlineDataView data, Deadline* output);
};

template <>
struct StructTraits<loom::wire::FrameTimingDetailsDataView, loom::FrameTimingDetails> {
  using Details = loom::FrameTimingDetails;
  static base::TimeTicks received_compositor_frame_timestamp(const Details& d) {
    return d.received_compositor_frame_timestamp;
  }
  static base::TimeTicks draw_start_timestamp(const Details& d) { return d.draw_start_timestamp; }
  // This getter and the next return references into `d`, which has to outlive their use; the
  // timestamps are returned by value.
  static const gfx::SwapTimings& swap_timings(const Details& d) { return d.swap_timings; }
  static const gfx::PresentationFeedback& presentation_feedback(const Details& d) {
    return d.presentation_feedback;
  }
  // Reads the four fields in turn and stops at the first failure, so the earlier ones may already
  // be set.
  static bool Read(loom::wire::FrameTimingDetailsDataView data, Details* output);
};

}  // namespace weft

namespace weft::internal {

// The frame-timing map, keyed by frame token. When a token occurs twice, the first entry stays.
template <>
struct Serializer<MapDataView<uint32_t, loom::wire::FrameTimingDetailsDataView>,
                  base::flat_map<uint32_t, loom::FrameTimingDetails>> {
  using Map = base::flat_map<uint32_t, loom::FrameTimingDetails>;
  using Data = WireTraits<MapDataView<uint32_t, loom::wire::FrameTimingDetailsDataView>>::Data;

  // Entries in ascending token order.
  static void Serialize(const Map& input, MessageFragment<Data>& fragment);
  // Clears the output first. A null `input` gives an empty map and true; a value that cannot be
  // read gives an empty map and false.
  static bool Deserialize(Data* input, Map* output, Message* message);
};

}  // namespace weft::internal

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_BEGIN_FRAME_TRAITS_H_
