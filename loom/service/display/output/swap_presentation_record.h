#ifndef LOOM_SERVICE_DISPLAY_OUTPUT_SWAP_PRESENTATION_RECORD_H_
#define LOOM_SERVICE_DISPLAY_OUTPUT_SWAP_PRESENTATION_RECORD_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "loom/service/surfaces/surface.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/time/time.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gfx/swap_result.h"

namespace loom {

class DisplaySchedulerBase;

// What a display remembers of one swap until it is presented: when it was drawn, the threads
// that produced it, its timings once acknowledged, and the surfaces to tell of its presentation.
// Destroying a record that has not reported tells its surfaces the presentation failed.
class SwapPresentationRecord {
 public:
  SwapPresentationRecord();
  SwapPresentationRecord(SwapPresentationRecord&& other);
  SwapPresentationRecord& operator=(SwapPresentationRecord&& other);
  ~SwapPresentationRecord();

  void AddHelper(std::unique_ptr<Surface::PresentationHelper> helper);
  // Stores the acknowledged timings and reports the frame's latency to `scheduler` (may be null).
  void RecordSwap(const gfx::SwapTimings& timings, DisplaySchedulerBase* scheduler);
  // Tells every surface of the swap, in order, that it was presented with `feedback`.
  void ReportPresentation(const gfx::PresentationFeedback& feedback);

  // Whether the swap's acknowledgement has come, whatever timings it carried.
  bool swapped() const { return swapped_; }

  base::TimeTicks frame_time;
  base::TimeTicks draw_start;
  base::flat_set<int32_t> thread_ids;
  gfx::SwapTimings swap_timings;
  // The swap's sanitised presentation feedback once told. An output may tell it before the
  // swap's acknowledgement; it is reported only once the swap's timings are there.
  std::optional<gfx::PresentationFeedback> presentation;

 private:
  bool swapped_ = false;
  std::vector<std::unique_ptr<Surface::PresentationHelper>> presentation_helpers_;
};

// The feedback as it may be reported for a swap drawn from `draw_start`: a timestamp from the
// future (beyond a vsync's lead when the output says its clock is reliable) or from before the
// draw becomes a failure, so that surfaces are never given a wrong presentation time.
gfx::PresentationFeedback SanitizePresentationFeedback(const gfx::PresentationFeedback& feedback,
                                                       base::TimeTicks draw_start);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OUTPUT_SWAP_PRESENTATION_RECORD_H_
