/*
 * Follows one swap from its acknowledgement to its presentation: RecordSwap stores the timings and
 * reports the latency, and ReportPresentation passes those timings with the feedback to the
 * surfaces' helpers. RecordSwap therefore has to come first, or the helpers get default timings.
 * SanitizePresentationFeedback stands apart and checks a timestamp against the clock and the
 * draw's start.
 */
#include "loom/service/display/output/swap_presentation_record.h"

#include <utility>

#include "loom/service/display/scheduling/display_scheduler_base.h"
#include "platform/base/logging.h"
#include "platform/base/metrics/histogram_macros.h"

namespace loom {
namespace {

// How far ahead of now a timestamp from a vsync-aligned or hardware clock may lie.
constexpr base::TimeDelta kAllowedLeadForReliableClock = base::Milliseconds(16);
constexpr uint32_t kReliableClockFlags =
    gfx::PresentationFeedback::kVSync | gfx::PresentationFeedback::kHWClock;
constexpr int64_t kLargePresentationDeltaMinutes = 3;
constexpr base::TimeDelta kThreeMinutes = base::Seconds(180);

}  // namespace

SwapPresentationRecord::SwapPresentationRecord() = default;
// Moving hands over the helpers, so only the destination can still report to them.
SwapPresentationRecord::SwapPresentationRecord(SwapPresentationRecord&& other) = default;
SwapPresentationRecord& SwapPresentationRecord::operator=(SwapPresentationRecord&& other) = default;
SwapPresentationRecord::~SwapPresentationRecord() = default;

void SwapPresentationRecord::AddHelper(std::unique_ptr<Surface::PresentationHelper> helper) {
  presentation_helpers_.push_back(std::move(helper));
}

void SwapPresentationRecord::RecordSwap(const gfx::SwapTimings& timings,
                                        DisplaySchedulerBase* scheduler) {
  swap_timings = timings;
  swapped_ = true;
  // A null swap start or an infinite frame time gives no meaningful latency; the swap still counts
  // as acknowledged because swapped_ is set above.
  if (timings.swap_start.is_null() || frame_time.is_inf()) return;
  const base::TimeDelta frame_latency = timings.swap_start - frame_time;
  if (frame_latency.is_negative()) {
    LOG(ERROR) << "Frame latency is negative: " << frame_latency.InMillisecondsF() << " ms";
    return;
  }
  // The thread ids are moved out, so they must not be read from the record afterwards.
  if (scheduler) scheduler->ReportFrameTime(frame_latency, std::move(thread_ids));
}

void SwapPresentationRecord::ReportPresentation(const gfx::PresentationFeedback& feedback) {
  for (const auto& helper : presentation_helpers_)
    helper->DidPresent(draw_start, swap_timings, feedback);
}

gfx::PresentationFeedback SanitizePresentationFeedback(const gfx::PresentationFeedback& feedback,
                                                       base::TimeTicks draw_start) {
  if (feedback.timestamp.is_null()) return feedback;
  const base::TimeTicks now = base::TimeTicks::Now();
  // A clock without either flag gets no lead: a timestamp 1 ms ahead fails, while with kVSync 10
  // ms passes and 20 ms fails.
  const base::TimeDelta allowed_lead =
      (feedback.flags & kReliableClockFlags) ? kAllowedLeadForReliableClock : base::TimeDelta();
  if (feedback.timestamp > now + allowed_lead) {
    UMA_HISTOGRAM_CUSTOM_TIMES("Graphics.PresentationTimestamp.InvalidFromFuture",
                               feedback.timestamp - now, base::Milliseconds(10), kThreeMinutes, 50);
    return gfx::PresentationFeedback::Failure();
  }
  if (feedback.timestamp < draw_start) {
    UMA_HISTOGRAM_CUSTOM_TIMES("Graphics.PresentationTimestamp.InvalidBeforeSwap",
                               draw_start - feedback.timestamp, base::Milliseconds(10),
                               kThreeMinutes, 50);
    return gfx::PresentationFeedback::Failure();
  }
  const base::TimeDelta delta = feedback.timestamp - draw_start;
  // Whole minutes are compared: 239 s counts as 3 and is not recorded, 240 s counts as 4 and is.
  // The feedback is passed on either way.
  if (delta.InSeconds() / 60 > kLargePresentationDeltaMinutes) {
    UMA_HISTOGRAM_CUSTOM_TIMES("Graphics.PresentationTimestamp.LargePresentationDelta", delta,
                               kThreeMinutes, base::Seconds(3600), 50);
  }
  return feedback;
}

}  // namespace loom
