/*
 * Turns the latency records of a swap into histograms and UKM entries. Each batch is sorted by
 * trace id and filtered, and the remaining records are handled one at a time: scroll updates feed
 * the jank statistics and the per-stage histograms, while other inputs get end-to-end histograms
 * only. The jank statistics persist between swaps, so a tracker has to see the updates of a scroll
 * in order, and the first update of a new scroll reports the totals of the one before it.
 */
#include "ui/latency/latency_histogram_tracker.h"

#include <algorithm>
#include <utility>

#include "platform/base/metrics/histogram_functions.h"
#include "platform/base/metrics/histogram_macros.h"
#include "platform/base/numerics/safe_conversions.h"
#include "platform/ukm/ukm_entry_builder.h"
#include "platform/ukm/ukm_recorder.h"

namespace ui {
namespace {

// Microseconds for count histograms and metrics; records come from clients, so a difference
// can be negative or past the sample range.
int Microseconds(base::TimeDelta delta) {
  int64_t micros = delta.InMicroseconds();
  // Zero and negative differences become 0. With a 32-bit int, anything past about 2147 seconds
  // stays at the maximum instead of wrapping.
  return micros < 1 ? 0 : base::saturated_cast<int>(micros);
}

// Names by source event type; null for the types that are not recorded.
const char* InputKindName(SourceEventType type) {
  switch (type) {
    case SourceEventType::WHEEL:
      return "Wheel";
    case SourceEventType::MOUSE:
      return "Mouse";
    case SourceEventType::TOUCH:
    // Inertial scrolling shares the touch name, so code that must tell the two apart has to look
    // at the type as well as the name.
    case SourceEventType::INERTIAL:
      return "Touch";
    case SourceEventType::KEY_PRESS:
      return "KeyPress";
    case SourceEventType::TOUCHPAD:
      return "Touchpad";
    case SourceEventType::SCROLLBAR:
      return "Scrollbar";
    // Spelling out the unrecorded types instead of using a default lets a compiler warn when a new
    // type is not handled here.
    case SourceEventType::UNKNOWN:
    case SourceEventType::OTHER:
      break;
  }
  return nullptr;
}

// Deriving the filter from the name table keeps the two in agreement: a type that passes has a
// non-null name, which RecordEventLatencies relies on when it builds a string from it.
bool IsRecordedType(SourceEventType type) { return InputKindName(type) != nullptr; }

// For names that are put together at run time. The UMA_HISTOGRAM macros remember their histogram
// per call site, so they suit only a name that stays the same there. `min` and `max` are in
// microseconds, like the sample.
void RecordScrollCounts(const std::string& name, base::TimeDelta delta, int min, int max,
                        size_t buckets) {
  base::UmaHistogramCustomCounts(name, Microseconds(delta), min, max, buckets);
}

// Histograms of an input that is not a scroll: end-to-end from the original event.
void RecordEndToEnd(SourceEventType type, base::TimeTicks original, base::TimeTicks swap_begin,
                    const LatencyInfo& latency) {
  // Types without a case, such as a wheel or scrollbar record that carries no scroll component,
  // record nothing. The count limits are in microseconds, so 1000000 is one second.
  switch (type) {
    case SourceEventType::MOUSE:
      UMA_HISTOGRAM_CUSTOM_COUNTS("Event.Latency.EndToEnd.Mouse",
                                  Microseconds(swap_begin - original), 1, 1000000, 100);
      break;
    case SourceEventType::KEY_PRESS:
      UMA_HISTOGRAM_CUSTOM_COUNTS("Event.Latency.EndToEnd.KeyPress",
                                  Microseconds(swap_begin - original), 1, 1000000, 100);
      break;
    case SourceEventType::TOUCHPAD: {
      base::TimeTicks rwh;
      // RecordSwapLatencies has already required this component to be present; it is looked up
      // again here for its time.
      if (latency.FindComponent(INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT, &rwh)) {
        UMA_HISTOGRAM_CUSTOM_MICROSECONDS_TIMES("Event.Latency.EventToRender.TouchpadPinch",
                                                rwh - original, base::Microseconds(1),
                                                base::Microseconds(100000), 100);
      }
      UMA_HISTOGRAM_CUSTOM_MICROSECONDS_TIMES("Event.Latency.EndToEnd.TouchpadPinch",
                                              swap_begin - original, base::Microseconds(1),
                                              base::Microseconds(100000), 100);
      // The same duration as above with a limit of one second instead of 100 ms, so a pinch of 300
      // ms is still resolved here but lands in the overflow bucket of the other.
      UMA_HISTOGRAM_CUSTOM_MICROSECONDS_TIMES("Event.Latency.EndToEnd.TouchpadPinch2",
                                              swap_begin - original, base::Microseconds(1),
                                              base::Microseconds(1000000), 100);
      break;
    }
    default:
      break;
  }
}

// Janky share of a sequence in percent. Durations are client-made and saturate; when both
// have saturated to the same infinity, the whole sequence counts as janky.
int JankyPercentage(base::TimeDelta janky, base::TimeDelta total) {
  if (janky.is_inf() && janky == total) return 100;
  // The cast drops the fraction: 34 ms of 82 ms is 41.46 and gives 41. The caller must keep a zero
  // total out, since it is the divisor.
  return base::saturated_cast<int>(janky / total * 100);
}

}  // namespace

LatencyHistogramTracker::LatencyHistogramTracker() = default;
LatencyHistogramTracker::~LatencyHistogramTracker() = default;

void LatencyHistogramTracker::RecordSwapLatencies(std::vector<LatencyInfo> latency_info,
                                                  bool top_controls_moved) {
  // TrackScrollJank compares each update with the one before it, and the stop below cuts off
  // whatever sorts later, so both depend on this order. The vector was taken by value, so it can
  // be reordered and read here.
  std::sort(latency_info.begin(), latency_info.end(),
            [](const LatencyInfo& a, const LatencyInfo& b) { return a.trace_id() < b.trace_id(); });
  for (const LatencyInfo& latency : latency_info) {
    base::TimeTicks swap_end;
    // A record without a swap end is passed over on its own; the rest of the batch goes on.
    if (!latency.FindComponent(INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, &swap_end)) continue;
    base::TimeTicks swap_begin;
    // A missing swap start ends the whole batch instead. With trace ids 1, 2, 5 and 9, where 5 has
    // none, 1 and 2 are recorded and 9 is not.
    if (!latency.FindComponent(INPUT_EVENT_GPU_SWAP_BUFFER_COMPONENT, &swap_begin)) break;
    if (!latency.FindComponent(INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT, nullptr)) continue;
    // Must come before RecordEventLatencies, which would otherwise build a string from a null
    // name.
    if (!IsRecordedType(latency.source_event_type())) continue;
    RecordEventLatencies(swap_begin, swap_end, latency, top_controls_moved);
  }
}

void LatencyHistogramTracker::RecordEventLatencies(base::TimeTicks gpu_swap_begin_timestamp,
                                                   base::TimeTicks gpu_swap_end_timestamp,
                                                   const LatencyInfo& latency,
                                                   bool top_controls_moved) {
  // Leaving before any tracking also keeps coalesced records out of the jank totals and out of the
  // comparison between neighbouring updates.
  if (latency.coalesced()) return;
  const SourceEventType type = latency.source_event_type();
  const std::string input_modality = InputKindName(type);

  base::TimeTicks original_timestamp;
  // A placeholder that does not reach a histogram name: both scroll branches replace it and the
  // remaining branch returns.
  std::string scroll_name = "Uninitialized";
  bool first_scroll_update = false;
  if (latency.FindComponent(INPUT_EVENT_LATENCY_FIRST_SCROLL_UPDATE_ORIGINAL_COMPONENT,
                            &original_timestamp)) {
    first_scroll_update = true;
    // Tracked before the returns further down, so an update that lacks later components still
    // counts towards jank. Jank is measured to the swap end, while the histograms here are
    // measured to the swap start.
    TrackScrollJank(original_timestamp, gpu_swap_end_timestamp, /*first_scroll_update=*/true);
    // An inertial first update is named ScrollInertial in the per-input histograms, yet it still
    // starts a new jank sequence and still counts in the ScrollBegin histograms below.
    scroll_name = type == SourceEventType::INERTIAL ? "ScrollInertial" : "ScrollBegin";
    UMA_HISTOGRAM_CUSTOM_COUNTS("Event.Latency.ScrollBegin.TimeToScrollUpdateSwapBegin2",
                                Microseconds(gpu_swap_begin_timestamp - original_timestamp), 1,
                                5000000, 100);
    UMA_HISTOGRAM_BOOLEAN("Event.Latency.ScrollBegin.TopControlsMoved", top_controls_moved);
  } else if (latency.FindComponent(INPUT_EVENT_LATENCY_SCROLL_UPDATE_ORIGINAL_COMPONENT,
                                   &original_timestamp)) {
    TrackScrollJank(original_timestamp, gpu_swap_end_timestamp, /*first_scroll_update=*/false);
    scroll_name = type == SourceEventType::INERTIAL ? "ScrollInertial" : "ScrollUpdate";
    UMA_HISTOGRAM_CUSTOM_COUNTS("Event.Latency.ScrollUpdate.TimeToScrollUpdateSwapBegin2",
                                Microseconds(gpu_swap_begin_timestamp - original_timestamp), 1,
                                5000000, 100);
    UMA_HISTOGRAM_BOOLEAN("Event.Latency.ScrollUpdate.TopControlsMoved", top_controls_moved);
  } else {
    if (latency.FindComponent(INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, &original_timestamp))
      RecordEndToEnd(type, original_timestamp, gpu_swap_begin_timestamp, latency);
    // Only scroll updates have the stages that follow. Without an original timestamp there is
    // nothing to measure from, and the record leaves no sample.
    return;
  }

  const std::string prefix = "Event.Latency." + scroll_name + "." + input_modality;
  const std::string swap_begin_name = prefix + ".TimeToScrollUpdateSwapBegin4";
  const base::TimeDelta to_swap_begin = gpu_swap_begin_timestamp - original_timestamp;
  // Each update is sampled twice, once under the plain name and once under a name split by whether
  // the top controls moved, so the two split histograms add up to the plain one.
  RecordScrollCounts(swap_begin_name, to_swap_begin, 1, 5000000, 100);
  RecordScrollCounts(
      swap_begin_name + (top_controls_moved ? ".TopControlsMoved" : ".NoTopControlsMoved"),
      to_swap_begin, 1, 5000000, 100);

  base::TimeTicks handled_timestamp;
  bool is_main_thread = true;
  // The main-thread time wins when both are present; the impl-thread time is only a fallback. With
  // neither, the record ends here, after its swap-start samples and without a UKM entry.
  if (!latency.FindComponent(INPUT_EVENT_LATENCY_RENDERING_SCHEDULED_MAIN_COMPONENT,
                             &handled_timestamp)) {
    is_main_thread = false;
    if (!latency.FindComponent(INPUT_EVENT_LATENCY_RENDERING_SCHEDULED_IMPL_COMPONENT,
                               &handled_timestamp)) {
      return;
    }
  }
  const std::string thread_name = is_main_thread ? "Main" : "Impl";

  // The type is checked because the name "Touch" covers inertial updates too, and those get no
  // entry.
  if ((input_modality == "Touch" && type != SourceEventType::INERTIAL) ||
      input_modality == "Wheel") {
    RecordScrollUkmEntry(std::string("Event.") +
                             (first_scroll_update ? "ScrollBegin." : "ScrollUpdate.") +
                             input_modality,
                         original_timestamp, gpu_swap_begin_timestamp, handled_timestamp,
                         is_main_thread, latency.ukm_source_id());
  }

  // The stages join up. For an event at 10 ms, handled at 15, renderer swap at 22, received at 25
  // and a swap from 40 to 48, they are 5, 7, 3, 15 and 8 ms, which add up to the 38 ms from event
  // to swap end.
  const base::TimeDelta to_handled = handled_timestamp - original_timestamp;
  RecordScrollCounts(prefix + ".TimeToHandled2_" + thread_name, to_handled, 1000, 200000, 50);
  // Wheel input also gets a name without the scroll phase, which gathers begin, update and both in
  // one histogram per thread.
  if (input_modality == "Wheel") {
    RecordScrollCounts("Event.Latency.Scroll.Wheel.TimeToHandled2_" + thread_name, to_handled, 1000,
                       200000, 50);
  }

  base::TimeTicks browser_received;
  if (!latency.FindComponent(DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT, &browser_received))
    return;
  base::TimeTicks renderer_swap;
  // Optional: without it only the two stages that touch the renderer swap are left out, and the
  // two after them are still recorded.
  if (latency.FindComponent(INPUT_EVENT_LATENCY_RENDERER_SWAP_COMPONENT, &renderer_swap)) {
    RecordScrollCounts(prefix + ".HandledToRendererSwap2_" + thread_name,
                       renderer_swap - handled_timestamp, 1000, 200000, 50);
    RecordScrollCounts(prefix + ".RendererSwapToBrowserNotified2", browser_received - renderer_swap,
                       1, 50000, 50);
  }
  RecordScrollCounts(prefix + ".BrowserNotifiedToBeforeGpuSwap2",
                     gpu_swap_begin_timestamp - browser_received, 1000, 200000, 50);
  RecordScrollCounts(prefix + ".GpuSwap2", gpu_swap_end_timestamp - gpu_swap_begin_timestamp, 1,
                     50000, 50);
}

void LatencyHistogramTracker::RecordScrollUkmEntry(const std::string& event_name,
                                                   base::TimeTicks original_timestamp,
                                                   base::TimeTicks gpu_swap_begin_timestamp,
                                                   base::TimeTicks handled_timestamp,
                                                   bool is_main_thread, int64_t source_id) {
  // Metrics are keyed by source, so an entry without a valid one is dropped before the recorder is
  // asked for.
  if (source_id == ukm::kInvalidSourceId) return;
  ukm::UkmRecorder* recorder = ukm::UkmRecorder::Get();
  // A process may have no recorder, in which case nothing is written.
  if (!recorder) return;
  ukm::UkmEntryBuilder builder(source_id, event_name);
  builder
      .SetMetric("TimeToScrollUpdateSwapBegin",
                 Microseconds(gpu_swap_begin_timestamp - original_timestamp))
      .SetMetric("TimeToHandled", Microseconds(handled_timestamp - original_timestamp))
      .SetMetric("IsMainThread", is_main_thread ? 1 : 0);
  builder.Record(recorder);
}

// An update is janky when it took over half a frame longer than the update before or after it.
// Being slower than its predecessor is known at once; otherwise the verdict has to wait for its
// successor, which reports it.
void LatencyHistogramTracker::TrackScrollJank(base::TimeTicks original_timestamp,
                                              base::TimeTicks gpu_swap_end_timestamp,
                                              bool first_scroll_update) {
  const base::TimeDelta duration = gpu_swap_end_timestamp - original_timestamp;
  if (first_scroll_update) {
    // The totals of a sequence are reported only when the next one begins. The count is zero just
    // before the first sequence, so nothing is reported then.
    if (total_update_events_ > 0) {
      UMA_HISTOGRAM_MEDIUM_TIMES("Event.Latency.ScrollUpdate.TotalDuration",
                                 total_update_duration_);
      UMA_HISTOGRAM_MEDIUM_TIMES("Event.Latency.ScrollUpdate.JankyDuration",
                                 janky_update_duration_);
      UMA_HISTOGRAM_CUSTOM_COUNTS("Event.Latency.ScrollUpdate.TotalEvents", total_update_events_, 1,
                                  10000, 50);
      UMA_HISTOGRAM_CUSTOM_COUNTS("Event.Latency.ScrollUpdate.JankyEvents", janky_update_events_, 1,
                                  10000, 50);
      if (!total_update_duration_.is_zero()) {
        UMA_HISTOGRAM_PERCENTAGE("Event.Latency.ScrollUpdate.JankyDurationPercentage",
                                 JankyPercentage(janky_update_duration_, total_update_duration_));
      }
    }
    // The first update counts itself here, and its duration is added below after the reset.
    total_update_events_ = 1;
    janky_update_events_ = 0;
    prev_scroll_update_reported_ = false;
    prev_duration_ = base::TimeDelta();
    total_update_duration_ = base::TimeDelta();
    janky_update_duration_ = base::TimeDelta();
  } else {
    ++total_update_events_;
  }
  total_update_duration_ += duration;

  if (!first_scroll_update) {
    // Half a frame at 60 frames per second, about 8.3 ms. The tiny extra keeps a difference of
    // exactly half a frame from turning janky through rounding.
    constexpr double kJankThresholdFrames = 0.5 + 1e-9;
    const double current_frames = duration.InSecondsF() * 60;
    const double previous_frames = prev_duration_.InSecondsF() * 60;
    // An update already reported as janky against its own predecessor is skipped, so it is not
    // counted twice.
    if (!prev_scroll_update_reported_) {
      const bool previous_janky = previous_frames > current_frames + kJankThresholdFrames;
      if (previous_janky) {
        ++janky_update_events_;
        janky_update_duration_ += prev_duration_;
      }
      UMA_HISTOGRAM_BOOLEAN("Event.Latency.ScrollJank", previous_janky);
      RecordJankDuration(prev_duration_, previous_janky);
    }
    // After 16 ms, an update of 34 ms is 2.04 frames against 0.96 and is janky. The threshold is
    // positive, so this and the check above cannot both hold for one pair.
    const bool current_janky = current_frames > previous_frames + kJankThresholdFrames;
    if (current_janky) {
      UMA_HISTOGRAM_BOOLEAN("Event.Latency.ScrollJank", true);
      RecordJankDuration(duration, true);
      ++janky_update_events_;
      janky_update_duration_ += duration;
    }
    prev_scroll_update_reported_ = current_janky;
  }
  // Set for a first update as well, since the second one is compared with it.
  prev_duration_ = duration;
}

// Weights each verdict by time: a janky update of 34 ms adds 34 to the true bucket, so the buckets
// hold milliseconds, not updates. Durations under a millisecond, negative ones included, add
// nothing.
void LatencyHistogramTracker::RecordJankDuration(base::TimeDelta duration, bool janky) {
  const int64_t milliseconds = duration.InMilliseconds();
  if (milliseconds < 1) return;
  // Looked up once and then reused, which works because the name is fixed.
  static base::HistogramBase* const histogram =
      base::BooleanHistogram::FactoryGet("Event.Jank.ScrollUpdate.TotalJankyAndNonJankyDuration2",
                                         base::HistogramBase::kUmaTargetedHistogramFlag);
  histogram->AddCount(janky ? 1 : 0, base::saturated_cast<int>(milliseconds));
}

}  // namespace ui
