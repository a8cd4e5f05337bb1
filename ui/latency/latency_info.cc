/*
 * Keeps the timestamped steps of one input event and turns the record's beginning and end into
 * trace events. The three public add methods meet in AddComponentWithOptionalName, which stores
 * the time and lets the begin component start the record and the frame-swap component end it. The
 * `began_` and `terminated_` flags guard those two transitions and change whether or not tracing
 * is on. Slices are timed from the stored components, so the order of adding decides which times a
 * slice can see.
 */
#include "ui/latency/latency_info.h"

#include <atomic>
#include <optional>
#include <utility>

#include "platform/base/logging.h"
#include "platform/base/trace_event/trace_event.h"
#include "ui/latency/latency_trace_payload.h"

namespace ui {
namespace {

// Read on every begin and termination, so its flag is looked up once per process; the static
// makes the first lookup safe when threads race to it.
bool IsLatencyCategoryEnabled() {
  // What is cached is the address of the flag, not its value, so tracing switched on or off later
  // is still noticed.
  static const std::atomic<bool>* const enabled =
      base::trace_event::GetCategoryGroupEnabled("benchmark,latencyInfo,rail");
  return enabled->load(std::memory_order_relaxed);
}

// A flow event is a slice closed at once, bound to the record's flow in `direction`.
void TraceFlow(int64_t trace_id, unsigned direction, std::optional<int> step = std::nullopt) {
  TRACE_EVENT_WITH_FLOW1("input,benchmark", "LatencyInfo.Flow", TRACE_ID_GLOBAL(trace_id),
                         direction, "latency_info", LatencyFlowPayload(trace_id, step));
}

}  // namespace

LatencyInfo::LatencyInfo() = default;

LatencyInfo::LatencyInfo(SourceEventType type) : source_event_type_(type) {}

// `terminated` may be set on a record that has not begun; a begin component added later still
// begins it, since Begin looks only at `began_`.
LatencyInfo::LatencyInfo(int64_t trace_id, bool terminated)
    : trace_id_(trace_id), terminated_(terminated) {}

LatencyInfo::LatencyInfo(const LatencyInfo& other) = default;
LatencyInfo::LatencyInfo(LatencyInfo&& other) noexcept = default;
LatencyInfo& LatencyInfo::operator=(const LatencyInfo& other) = default;
LatencyInfo& LatencyInfo::operator=(LatencyInfo&& other) noexcept = default;
LatencyInfo::~LatencyInfo() = default;

bool LatencyInfo::Verify(const std::vector<LatencyInfo>& latency_info, const char* referring_msg) {
  if (latency_info.size() <= kMaxLatencyInfoNumber) return true;
  LOG(ERROR) << referring_msg << ", LatencyInfo vector size " << latency_info.size()
             << " is too big.";
  TRACE_EVENT_INSTANT1("input,benchmark", "LatencyInfo::Verify Fails", TRACE_EVENT_SCOPE_THREAD,
                       "size", static_cast<uint64_t>(latency_info.size()));
  return false;
}

void LatencyInfo::TraceFlowEventsForStep(const std::vector<LatencyInfo>& latency_info, int step) {
  bool enabled = false;
  TRACE_EVENT_CATEGORY_GROUP_ENABLED("input,benchmark", &enabled);
  if (!enabled) return;
  for (const LatencyInfo& info : latency_info) {
    // -1 marks a record without a trace id, which has no flow to bind to.
    if (info.trace_id_ == -1) continue;
    TraceFlow(info.trace_id_, TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT, step);
  }
}

void LatencyInfo::AddComponentTimestamp(LatencyComponentType component, base::TimeTicks time) {
  AddComponentWithOptionalName(component, time, nullptr);
}

void LatencyInfo::AddComponent(LatencyComponentType component) {
  AddComponentWithOptionalName(component, base::TimeTicks::Now(), nullptr);
}

void LatencyInfo::AddComponentWithTraceName(LatencyComponentType component,
                                            const char* trace_name) {
  AddComponentWithOptionalName(component, base::TimeTicks::Now(), trace_name);
}

bool LatencyInfo::FindComponent(LatencyComponentType component, base::TimeTicks* output) const {
  auto it = latency_components_.find(component);
  if (it == latency_components_.end()) return false;
  // On a miss `output` stays untouched, which lets BeginSliceTime try two components with one
  // variable.
  if (output) *output = it->second;
  return true;
}

void LatencyInfo::AddMissingComponentsFrom(const LatencyInfo& other) {
  // Adopted before the loop, because copying a begin component calls Begin, which traces under the
  // id held at that moment.
  if (trace_id_ == -1) trace_id_ = other.trace_id_;
  if (ukm_source_id_ == 0) ukm_source_id_ = other.ukm_source_id_;
  // Nothing is missing when `other` is this record, so the loop never walks a map it changes.
  for (const auto& [component, time] : other.latency_components_) {
    if (!latency_components_.contains(component))
      AddComponentWithOptionalName(component, time, nullptr);
  }
  coalesced_ = other.coalesced_;
  gesture_scroll_id_ = other.gesture_scroll_id_;
  touch_trace_id_ = other.touch_trace_id_;
  // Copied after the loop: set earlier, it would make Terminate return before tracing the end of a
  // record whose frame swap is merged in. The copy overwrites, so a false in `other` clears a true
  // here.
  terminated_ = other.terminated_;
}

void LatencyInfo::Terminate() {
  // A record from a client may arrive terminated already: it is not ended twice.
  if (!began_ || terminated_) return;
  terminated_ = true;
  if (IsLatencyCategoryEnabled()) {
    TRACE_EVENT_NESTABLE_ASYNC_END_WITH_TIMESTAMP1("benchmark,latencyInfo,rail", "",
                                                   TRACE_ID_GLOBAL(trace_id_), EndSliceTime(),
                                                   "latency_info", LatencyEndPayload(*this));
  }
  TraceFlow(trace_id_, TRACE_EVENT_FLAG_FLOW_IN);
}

void LatencyInfo::AddComponentWithOptionalName(LatencyComponentType component, base::TimeTicks time,
                                               const char* trace_name) {
  // Begins before storing, so the begin slice is timed from components added earlier; the time
  // passed with the begin component does not set it.
  if (component == INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT) Begin(trace_name);
  latency_components_.insert_or_assign(component, time);
  // Ends after storing, so EndSliceTime finds the swap time just passed instead of falling back to
  // the clock.
  if (component == INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT) Terminate();
}

void LatencyInfo::Begin(const char* trace_name) {
  // A record from a client may arrive begun already: it is not begun twice.
  if (began_) return;
  began_ = true;
  if (IsLatencyCategoryEnabled()) {
    TRACE_EVENT_NESTABLE_ASYNC_BEGIN_WITH_TIMESTAMP0("benchmark,latencyInfo,rail",
                                                     trace_name ? trace_name : "",
                                                     TRACE_ID_GLOBAL(trace_id_), BeginSliceTime());
  }
  TraceFlow(trace_id_, TRACE_EVENT_FLAG_FLOW_OUT);
}

base::TimeTicks LatencyInfo::BeginSliceTime() const {
  base::TimeTicks time;
  // The original time wins over the UI time; with neither present the slice starts now.
  if (FindComponent(INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, &time) ||
      FindComponent(INPUT_EVENT_LATENCY_UI_COMPONENT, &time)) {
    return time;
  }
  return base::TimeTicks::Now();
}

base::TimeTicks LatencyInfo::EndSliceTime() const {
  base::TimeTicks time;
  // The clock serves a record ended by a direct Terminate call with no frame swap stored.
  return FindComponent(INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, &time) ? time
                                                                        : base::TimeTicks::Now();
}

}  // namespace ui
