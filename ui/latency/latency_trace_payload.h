#ifndef UI_LATENCY_LATENCY_TRACE_PAYLOAD_H_
#define UI_LATENCY_LATENCY_TRACE_PAYLOAD_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/trace_event/traced_value.h"
#include "ui/latency/latency_info.h"

namespace ui {

// The typed latency payload that trace consumers read, written as a structured argument.

// The number a component is written under; values outside the enumeration are written as 0.
int32_t LatencyComponentTraceNumber(LatencyComponentType component);

// The payload of a flow event: the trace id, and the step when the flow passes one.
std::unique_ptr<base::trace_event::TracedValue> LatencyFlowPayload(int64_t trace_id,
                                                                   std::optional<int> step);

// The payload that ends a record's slice: trace id, components in ascending type with their
// times in microseconds, the coalesced flag, and the gesture and touch ids when positive.
std::unique_ptr<base::trace_event::TracedValue> LatencyEndPayload(const LatencyInfo& info);

}  // namespace ui

#endif  // UI_LATENCY_LATENCY_TRACE_PAYLOAD_H_
