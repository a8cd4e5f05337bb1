#ifndef PLATFORM_FRAME_BEGIN_FRAME_FRAME_TIMING_DETAILS_H_
#define PLATFORM_FRAME_BEGIN_FRAME_FRAME_TIMING_DETAILS_H_

#include "platform/base/time/time.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gfx/swap_result.h"

namespace loom {

// How one submitted frame fared, reported to its client with a later begin frame.
struct FrameTimingDetails {
  friend bool operator==(const FrameTimingDetails&, const FrameTimingDetails&) = default;

  base::TimeTicks received_compositor_frame_timestamp;
  base::TimeTicks draw_start_timestamp;
  gfx::SwapTimings swap_timings;
  gfx::PresentationFeedback presentation_feedback;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_FRAME_TIMING_DETAILS_H_
