#ifndef PLATFORM_GFX_PRESENTATION_FEEDBACK_H_
#define PLATFORM_GFX_PRESENTATION_FEEDBACK_H_

#include <cstdint>

#include "platform/base/time/time.h"

namespace gfx {

// When and how a frame reached the screen.
struct PresentationFeedback {
  enum Flags : uint32_t {
    // The timestamp is aligned with a vsync.
    kVSync = 1 << 0,
    // The timestamp comes from the display's hardware clock.
    kHWClock = 1 << 1,
    // The frame was not presented; the timestamp only says when that became known.
    kFailure = 1 << 4,
  };

  PresentationFeedback() = default;
  PresentationFeedback(base::TimeTicks timestamp, base::TimeDelta interval, uint32_t flags)
      : timestamp(timestamp), interval(interval), flags(flags) {}

  // A failed presentation noticed now.
  static PresentationFeedback Failure() {
    return PresentationFeedback(base::TimeTicks::Now(), base::TimeDelta(), kFailure);
  }

  bool failed() const { return (flags & kFailure) != 0; }

  friend bool operator==(const PresentationFeedback&, const PresentationFeedback&) = default;

  // When the frame was shown.
  base::TimeTicks timestamp;
  // The refresh interval of the display at that time; zero when unknown.
  base::TimeDelta interval;
  uint32_t flags = 0;

  // Further stages, null when the platform does not report them: the buffer became available
  // to the display, its content was ready, the display latched it, and the GPU finished
  // writing it.
  base::TimeTicks available_timestamp;
  base::TimeTicks ready_timestamp;
  base::TimeTicks latch_timestamp;
  base::TimeTicks writes_done_timestamp;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_PRESENTATION_FEEDBACK_H_
