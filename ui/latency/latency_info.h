#ifndef UI_LATENCY_LATENCY_INFO_H_
#define UI_LATENCY_LATENCY_INFO_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/containers/flat_map.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"

namespace weft {
template <typename DataView, typename T>
struct StructTraits;
}  // namespace weft

namespace ui {

namespace wire {
class LatencyInfoDataView;
}  // namespace wire

// The steps one tracked input event passes, in the order they happen.
enum LatencyComponentType : int32_t {
  // Adding it begins the record.
  INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT = 0,
  INPUT_EVENT_LATENCY_SCROLL_UPDATE_ORIGINAL_COMPONENT = 1,
  INPUT_EVENT_LATENCY_FIRST_SCROLL_UPDATE_ORIGINAL_COMPONENT = 2,
  INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT = 3,
  INPUT_EVENT_LATENCY_UI_COMPONENT = 4,
  INPUT_EVENT_LATENCY_RENDERER_MAIN_COMPONENT = 5,
  INPUT_EVENT_LATENCY_RENDERING_SCHEDULED_MAIN_COMPONENT = 6,
  INPUT_EVENT_LATENCY_RENDERING_SCHEDULED_IMPL_COMPONENT = 7,
  INPUT_EVENT_LATENCY_RENDERER_SWAP_COMPONENT = 8,
  DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT = 9,
  // Swap start.
  INPUT_EVENT_GPU_SWAP_BUFFER_COMPONENT = 10,
  // Swap end; adding it terminates the record.
  INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT = 11,
};

// The kind of input that started a record.
enum class SourceEventType : int32_t {
  UNKNOWN = 0,
  WHEEL = 1,
  MOUSE = 2,
  TOUCH = 3,
  INERTIAL = 4,
  KEY_PRESS = 5,
  TOUCHPAD = 6,
  SCROLLBAR = 7,
  OTHER = 8,
};

// The timestamped steps of one tracked input event, carried with the frames that answer it.
// A plain value; each record emits trace events that tie the steps of its event together.
//
// Records arrive from clients with their began and terminated flags as the client set them, so
// beginning a record twice or terminating it twice is a quiet no-op, never a failure.
class LOOM_PLATFORM_EXPORT LatencyInfo {
 public:
  // Sorted by component type; each type at most once.
  using LatencyMap = base::flat_map<LatencyComponentType, base::TimeTicks>;

  // Longer lists are refused by Verify.
  static constexpr size_t kMaxLatencyInfoNumber = 100;

  LatencyInfo();
  explicit LatencyInfo(SourceEventType type);
  LatencyInfo(int64_t trace_id, bool terminated);
  LatencyInfo(const LatencyInfo& other);
  // Takes the components over and leaves the source without any.
  LatencyInfo(LatencyInfo&& other) noexcept;
  LatencyInfo& operator=(const LatencyInfo& other);
  LatencyInfo& operator=(LatencyInfo&& other) noexcept;
  ~LatencyInfo();

  // True when `latency_info` holds at most kMaxLatencyInfoNumber records; otherwise logs an
  // error that starts with `referring_msg`, traces the failure and returns false.
  static bool Verify(const std::vector<LatencyInfo>& latency_info, const char* referring_msg);

  // One flow step per record that has a trace id.
  static void TraceFlowEventsForStep(const std::vector<LatencyInfo>& latency_info, int step);

  // Adds the component or replaces its time. The begin component begins the record; the
  // frame-swap component terminates it.
  void AddComponentTimestamp(LatencyComponentType component, base::TimeTicks time);
  void AddComponent(LatencyComponentType component);
  // `trace_name` names the record's trace slice when `component` begins the record.
  void AddComponentWithTraceName(LatencyComponentType component, const char* trace_name);

  // Whether the component is present; its time goes to `output` when given.
  bool FindComponent(LatencyComponentType component, base::TimeTicks* output) const;

  // Adds the components of `other` that this record lacks, at their times in `other`, and
  // takes over its trace ids where this record has none and its flags except `began`.
  void AddMissingComponentsFrom(const LatencyInfo& other);

  // Ends a record that has begun.
  void Terminate();

  const LatencyMap& latency_components() const { return latency_components_; }
  int64_t trace_id() const { return trace_id_; }
  int64_t ukm_source_id() const { return ukm_source_id_; }
  bool coalesced() const { return coalesced_; }
  bool began() const { return began_; }
  bool terminated() const { return terminated_; }
  SourceEventType source_event_type() const { return source_event_type_; }
  int64_t gesture_scroll_id() const { return gesture_scroll_id_; }
  int64_t touch_trace_id() const { return touch_trace_id_; }

  // The fields that senders of records fill in; the flags change only through the operations.
  void set_trace_id(int64_t trace_id) { trace_id_ = trace_id; }
  void set_ukm_source_id(int64_t ukm_source_id) { ukm_source_id_ = ukm_source_id; }
  void set_coalesced(bool coalesced) { coalesced_ = coalesced; }
  void set_source_event_type(SourceEventType type) { source_event_type_ = type; }
  void set_gesture_scroll_id(int64_t id) { gesture_scroll_id_ = id; }
  void set_touch_trace_id(int64_t id) { touch_trace_id_ = id; }

 private:
  // The wire reader restores every field as it was sent, flags included.
  friend struct weft::StructTraits<wire::LatencyInfoDataView, LatencyInfo>;

  void AddComponentWithOptionalName(LatencyComponentType component, base::TimeTicks time,
                                    const char* trace_name);
  void Begin(const char* trace_name);
  base::TimeTicks BeginSliceTime() const;
  base::TimeTicks EndSliceTime() const;

  LatencyMap latency_components_;
  int64_t trace_id_ = -1;
  int64_t ukm_source_id_ = 0;
  bool coalesced_ = false;
  bool began_ = false;
  bool terminated_ = false;
  SourceEventType source_event_type_ = SourceEventType::UNKNOWN;
  int64_t gesture_scroll_id_ = 0;
  int64_t touch_trace_id_ = 0;
};

}  // namespace ui

#endif  // UI_LATENCY_LATENCY_INFO_H_
