/*
 * Builds the structured arguments written into latency traces. Flow events get a small payload
 * with an id and an optional step, while the end payload is filled from a LatencyInfo and passes
 * each component through the number table. Both builders return a new object that the caller owns.
 */
#include "ui/latency/latency_trace_payload.h"

#include <array>

namespace ui {

int32_t LatencyComponentTraceNumber(LatencyComponentType component) {
  // Indexed by enum value, so entry order matters. Value 7 gives 8, but value 8 gives 11, because
  // 9 and 10 are skipped.
  static constexpr std::array<int32_t, 12> kTraceNumbers = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14};
  // Unsigned, so that negative values fall outside the table too.
  auto index = static_cast<uint32_t>(component);
  return index < kTraceNumbers.size() ? kTraceNumbers[index] : 0;
}

std::unique_ptr<base::trace_event::TracedValue> LatencyFlowPayload(int64_t trace_id,
                                                                   std::optional<int> step) {
  auto payload = std::make_unique<base::trace_event::TracedValue>();
  payload->SetInteger("trace_id", trace_id);
  if (step) payload->SetInteger("step", *step);
  return payload;
}

std::unique_ptr<base::trace_event::TracedValue> LatencyEndPayload(const LatencyInfo& info) {
  auto payload = std::make_unique<base::trace_event::TracedValue>();
  payload->SetInteger("trace_id", info.trace_id());
  payload->BeginArray("components");
  for (const auto& [component, time] : info.latency_components()) {
    payload->BeginDictionary();
    payload->SetInteger("type", LatencyComponentTraceNumber(component));
    payload->SetInteger("time_us", time.since_origin().InMicroseconds());
    payload->EndDictionary();
  }
  // Closing the array first puts the keys below at the top level, beside trace_id.
  payload->EndArray();
  payload->SetBoolean("coalesced", info.coalesced());
  if (info.gesture_scroll_id() > 0)
    payload->SetInteger("gesture_scroll_id", info.gesture_scroll_id());
  if (info.touch_trace_id() > 0) payload->SetInteger("touch_trace_id", info.touch_trace_id());
  return payload;
}

}  // namespace ui
