/*
 * Holds the reading half of the begin-frame traits and both directions of the frame-timing map.
 * The readers take values from a data view, stop at the first field that fails and return false.
 * The map code writes two parallel arrays, keys and values, in which equal indexes belong
 * together, and rebuilds the map from them.
 */
#include "loom/public/cpp/compositing/begin_frame_traits.h"

#include <utility>
#include <vector>

#include "platform/weft/deserialization_failure.h"

namespace weft {

loom::wire::BeginFrameArgsType
EnumTraits<loom::wire::BeginFrameArgsType, loom::BeginFrameArgs::BeginFrameArgsType>::ToWire(
    loom::BeginFrameArgs::BeginFrameArgsType input) {
  switch (input) {
    case loom::BeginFrameArgs::NORMAL:
      return loom::wire::BeginFrameArgsType::NORMAL;
    case loom::BeginFrameArgs::MISSED:
      return loom::wire::BeginFrameArgsType::MISSED;
    // A native value outside the two named ones, such as 7, is written as INVALID and so still
    // reaches the peer as a known enum value.
    default:
      return loom::wire::BeginFrameArgsType::INVALID;
  }
}

bool EnumTraits<loom::wire::BeginFrameArgsType, loom::BeginFrameArgs::BeginFrameArgsType>::
    FromWire(loom::wire::BeginFrameArgsType input,
             loom::BeginFrameArgs::BeginFrameArgsType* output) {
  // As an unsigned number -1 becomes 0xFFFFFFFF, so the one upper bound also refuses negative
  // values. The accepted 0, 1 and 2 carry over by number, which requires both enums to number
  // their values alike.
  const uint32_t value = static_cast<uint32_t>(input);
  if (value > 2) return false;
  *output = static_cast<loom::BeginFrameArgs::BeginFrameArgsType>(value);
  return true;
}

bool StructTraits<loom::wire::BeginFrameArgsDataView, loom::BeginFrameArgs>::Read(
    loom::wire::BeginFrameArgsDataView data, loom::BeginFrameArgs* output) {
  // These reads fill the output directly, so after a false return it may hold some new fields and
  // some old ones.
  if (!data.ReadFrameTime(&output->frame_time) || !data.ReadDeadline(&output->deadline) ||
      !data.ReadInterval(&output->interval) || !data.ReadType(&output->type)) {
    return false;
  }
  // The wire carries the two halves of the frame id as separate fields. A sequence number of 0 is
  // accepted here, unlike in an ack.
  output->frame_id = loom::BeginFrameId(data.source_id(), data.sequence_number());
  output->frames_throttled_since_last = data.frames_throttled_since_last();
  output->trace_id = data.trace_id();
  output->on_critical_path = data.on_critical_path();
  output->animate_only = data.animate_only();
  return true;
}

bool StructTraits<loom::wire::BeginFrameAckDataView, loom::BeginFrameAck>::Read(
    loom::wire::BeginFrameAckDataView data, loom::BeginFrameAck* output) {
  // Tested before any assignment, so a refused ack leaves the output untouched.
  if (data.sequence_number() == loom::BeginFrameArgs::kInvalidFrameNumber) {
    loom::SetDeserializationFailureReason("Invalid begin frame ack sequence number");
    return false;
  }
  output->frame_id = loom::BeginFrameId(data.source_id(), data.sequence_number());
  output->trace_id = data.trace_id();
  output->has_damage = data.has_damage();
  return true;
}

bool StructTraits<loom::wire::FrameDeadlineDataView, loom::FrameDeadline>::Read(
    loom::wire::FrameDeadlineDataView data, loom::FrameDeadline* output) {
  // Both times are gathered first because the deadline is built in one go by its constructor.
  base::TimeTicks frame_start_time;
  base::TimeDelta frame_interval;
  if (!data.ReadFrameStartTime(&frame_start_time) || !data.ReadFrameInterval(&frame_interval))
    return false;
  *output = loom::FrameDeadline(frame_start_time, data.deadline_in_frames(), frame_interval,
                                data.use_default_lower_bound_deadline());
  return true;
}

bool StructTraits<loom::wire::FrameTimingDetailsDataView, loom::FrameTimingDetails>::Read(
    loom::wire::FrameTimingDetailsDataView data, loom::FrameTimingDetails* output) {
  return data.ReadReceivedCompositorFrameTimestamp(&output->received_compositor_frame_timestamp) &&
         data.ReadDrawStartTimestamp(&output->draw_start_timestamp) &&
         data.ReadSwapTimings(&output->swap_timings) &&
         data.ReadPresentationFeedback(&output->presentation_feedback);
}

}  // namespace weft

namespace weft::internal {

using FrameTimingMapSerializer =
    Serializer<MapDataView<uint32_t, loom::wire::FrameTimingDetailsDataView>,
               base::flat_map<uint32_t, loom::FrameTimingDetails>>;

void FrameTimingMapSerializer::Serialize(const Map& input, MessageFragment<Data>& fragment) {
  // The map block comes first, then the keys, the value pointers and finally the details. This
  // order fixes the offsets of the blocks in the message.
  fragment.Allocate();
  MessageFragment<Array_Data<uint32_t>> keys(fragment.message());
  keys.AllocateArrayData(input.size());
  size_t i = 0;
  for (const auto& [token, details] : input) keys->at(i++) = token;
  fragment->keys.Set(keys.data());
  MessageFragment<Array_Data<Pointer<loom::wire::internal::FrameTimingDetails_Data>>> values(
      fragment.message());
  values.AllocateArrayData(input.size());
  // Restarting at 0 pairs value i with key i, since both loops walk the unchanged map in the same
  // order.
  i = 0;
  for (const auto& [token, details] : input)
    SerializeElement<loom::wire::FrameTimingDetailsDataView>(details, values, i++);
  fragment->values.Set(values.data());
}

bool FrameTimingMapSerializer::Deserialize(Data* input, Map* output, Message* message) {
  // Entries from an earlier use are dropped even when the read fails later. A null map reads as an
  // empty one and succeeds.
  output->clear();
  if (!input) return true;
  const auto* keys = input->keys.Get();
  auto* values = input->values.Get();
  // Entries are collected aside, so a bad value leaves the map empty and not half filled.
  // Precondition: both arrays are present and as long as each other, as i indexes both.
  std::vector<std::pair<uint32_t, loom::FrameTimingDetails>> entries(keys->size());
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].first = keys->at(i);
    if (!DeserializeElement<loom::wire::FrameTimingDetailsDataView>(values->at(i),
                                                                     &entries[i].second, message))
      return false;
  }
  // `try_emplace` does nothing for a token already present: keys 7, 3, 7 give two entries, and 7
  // keeps the details at index 0.
  for (auto& [token, details] : entries) output->try_emplace(token, std::move(details));
  return true;
}

}  // namespace weft::internal
