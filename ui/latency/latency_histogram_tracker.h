#ifndef UI_LATENCY_LATENCY_HISTOGRAM_TRACKER_H_
#define UI_LATENCY_LATENCY_HISTOGRAM_TRACKER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "ui/latency/latency_info.h"

namespace ui {

// Turns the latency records of each completed swap into end-to-end and per-stage latency
// histograms, URL-keyed scroll metrics and scroll-jank statistics per scroll sequence. Owned by
// an output surface or device and used on one sequence at a time.
class LOOM_PLATFORM_EXPORT LatencyHistogramTracker {
 public:
  LatencyHistogramTracker();
  LatencyHistogramTracker(const LatencyHistogramTracker&) = delete;
  LatencyHistogramTracker& operator=(const LatencyHistogramTracker&) = delete;
  ~LatencyHistogramTracker();

  // `latency_info` has been stamped with swap start and swap end.
  void RecordSwapLatencies(std::vector<LatencyInfo> latency_info, bool top_controls_moved);

 private:
  void RecordEventLatencies(base::TimeTicks gpu_swap_begin_timestamp,
                            base::TimeTicks gpu_swap_end_timestamp, const LatencyInfo& latency,
                            bool top_controls_moved);
  void TrackScrollJank(base::TimeTicks original_timestamp, base::TimeTicks gpu_swap_end_timestamp,
                       bool first_scroll_update);
  void RecordScrollUkmEntry(const std::string& event_name, base::TimeTicks original_timestamp,
                            base::TimeTicks gpu_swap_begin_timestamp,
                            base::TimeTicks handled_timestamp, bool is_main_thread,
                            int64_t source_id);
  static void RecordJankDuration(base::TimeDelta duration, bool janky);

  // Scroll-jank statistics of the current scroll sequence.
  int32_t total_update_events_ = 0;
  int32_t janky_update_events_ = 0;
  bool prev_scroll_update_reported_ = false;
  base::TimeDelta prev_duration_;
  base::TimeDelta total_update_duration_;
  base::TimeDelta janky_update_duration_;
};

}  // namespace ui

#endif  // UI_LATENCY_LATENCY_HISTOGRAM_TRACKER_H_
