#ifndef PLATFORM_FRAME_FRAME_FRAME_DEADLINE_H_
#define PLATFORM_FRAME_FRAME_FRAME_DEADLINE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_args.h"

namespace loom {

// How many frames a surface waits for the surfaces it embeds, unless its frames ask otherwise.
constexpr uint32_t kDefaultActivationDeadlineInFrames = 4;

// How long a frame may wait for the surfaces it depends on: `deadline_in_frames` intervals
// of `frame_interval` after `frame_start_time`.
class LOOM_PLATFORM_EXPORT FrameDeadline {
 public:
  // A deadline that has already passed.
  static FrameDeadline MakeZero();

  FrameDeadline() = default;
  FrameDeadline(base::TimeTicks frame_start_time, uint32_t deadline_in_frames,
                base::TimeDelta frame_interval, bool use_default_lower_bound_deadline);

  // When the deadline expires. With `default_deadline_in_frames` given and
  // `use_default_lower_bound_deadline` set, the frame count is at least that default. Times
  // past the representable range saturate.
  base::TimeTicks ToWallTime(
      std::optional<uint32_t> default_deadline_in_frames = std::nullopt) const;

  // No frame to wait and no lower bound to apply.
  bool IsZero() const;

  base::TimeTicks frame_start_time() const { return frame_start_time_; }
  uint32_t deadline_in_frames() const { return deadline_in_frames_; }
  base::TimeDelta frame_interval() const { return frame_interval_; }
  bool use_default_lower_bound_deadline() const { return use_default_lower_bound_deadline_; }

  std::string ToString() const;

  friend bool operator==(const FrameDeadline&, const FrameDeadline&) = default;

 private:
  base::TimeTicks frame_start_time_;
  uint32_t deadline_in_frames_ = 0;
  base::TimeDelta frame_interval_ = BeginFrameArgs::DefaultInterval();
  bool use_default_lower_bound_deadline_ = true;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_FRAME_FRAME_DEADLINE_H_
