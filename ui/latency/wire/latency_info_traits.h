/*
 * Converts latency records and their two enums between the ui types and their wire forms. Enums go
 * out by a plain cast and come back through a range check, which can refuse a value. The getters
 * expose a record's fields one by one, and Read fills a record from a data view, failing if the
 * components or the source event type cannot be read.
 */
#ifndef UI_LATENCY_WIRE_LATENCY_INFO_TRAITS_H_
#define UI_LATENCY_WIRE_LATENCY_INFO_TRAITS_H_

#include <cstdint>

#include "platform/weft/base/time_traits.h"
#include "ui/latency/latency_info.h"
#include "ui/latency/wire/latency_info.weft-shared.h"

namespace weft {

template <>
struct EnumTraits<ui::wire::LatencyComponentType, ui::LatencyComponentType> {
  static ui::wire::LatencyComponentType ToWire(ui::LatencyComponentType input) {
    // The cast keeps the number unchanged, so both enums must give each component the same value.
    return static_cast<ui::wire::LatencyComponentType>(input);
  }
  static bool FromWire(ui::wire::LatencyComponentType input, ui::LatencyComponentType* output) {
    const auto value = static_cast<uint32_t>(input);
    // The bound is inclusive: 11, the frame swap component, passes and 12 is refused. Being
    // unsigned, a negative input becomes a huge value and is refused too. On refusal the output is
    // left untouched. A component added after the bound would be rejected until the bound moves.
    if (value > ui::INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT) return false;
    *output = static_cast<ui::LatencyComponentType>(value);
    return true;
  }
};

template <>
struct EnumTraits<ui::wire::SourceEventType, ui::SourceEventType> {
  static ui::wire::SourceEventType ToWire(ui::SourceEventType input) {
    return static_cast<ui::wire::SourceEventType>(input);
  }
  static bool FromWire(ui::wire::SourceEventType input, ui::SourceEventType* output) {
    const auto value = static_cast<uint32_t>(input);
    if (value > static_cast<uint32_t>(ui::SourceEventType::OTHER)) return false;
    *output = static_cast<ui::SourceEventType>(value);
    return true;
  }
};

// Every field is restored as it was sent, the began and terminated flags included.
template <>
struct StructTraits<ui::wire::LatencyInfoDataView, ui::LatencyInfo> {
  static const ui::LatencyInfo::LatencyMap& latency_components(const ui::LatencyInfo& l) {
    return l.latency_components();
  }
  static int64_t trace_id(const ui::LatencyInfo& l) { return l.trace_id(); }
  static int64_t ukm_source_id(const ui::LatencyInfo& l) { return l.ukm_source_id(); }
  static bool coalesced(const ui::LatencyInfo& l) { return l.coalesced(); }
  static bool began(const ui::LatencyInfo& l) { return l.began(); }
  static bool terminated(const ui::LatencyInfo& l) { return l.terminated(); }
  static ui::SourceEventType source_event_type(const ui::LatencyInfo& l) {
    return l.source_event_type();
  }
  static int64_t gesture_scroll_id(const ui::LatencyInfo& l) { return l.gesture_scroll_id(); }
  static int64_t touch_trace_id(const ui::LatencyInfo& l) { return l.touch_trace_id(); }
  static bool Read(ui::wire::LatencyInfoDataView data, ui::LatencyInfo* output) {
    // The reads that can fail come first, so a failure leaves the plain fields below unassigned.
    // The components may already have been replaced by then, so the output must not be used after
    // false.
    if (!data.ReadLatencyComponents(&output->latency_components_) ||
        !data.ReadSourceEventType(&output->source_event_type_)) {
      return false;
    }
    output->trace_id_ = data.trace_id();
    output->ukm_source_id_ = data.ukm_source_id();
    output->coalesced_ = data.coalesced();
    output->began_ = data.began();
    output->terminated_ = data.terminated();
    output->gesture_scroll_id_ = data.gesture_scroll_id();
    output->touch_trace_id_ = data.touch_trace_id();
    return true;
  }
};

}  // namespace weft

#endif  // UI_LATENCY_WIRE_LATENCY_INFO_TRAITS_H_
