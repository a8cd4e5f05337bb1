#ifndef PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_ARGS_H_
#define PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_ARGS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_id.h"

namespace base::trace_event {
class TracedValue;
}

namespace loom {

// What a begin frame tells its observers: which frame it is, when it starts, when the observer's
// work should be in, and how far apart frames are expected.
struct LOOM_PLATFORM_EXPORT BeginFrameArgs {
  enum BeginFrameArgsType : int32_t {
    INVALID = 0,
    // A regular frame, delivered when it starts.
    NORMAL = 1,
    // A frame already under way, delivered to an observer that joined after it started.
    MISSED = 2,
  };

  // Source id of sources that tests tick by hand.
  static constexpr uint64_t kManualSourceId = UINT32_MAX;
  static constexpr uint64_t kStartingFrameNumber = BeginFrameId::kStartingFrameNumber;
  static constexpr uint64_t kInvalidFrameNumber = BeginFrameId::kInvalidFrameNumber;

  // 60 frames a second.
  static constexpr base::TimeDelta DefaultInterval() { return base::Microseconds(16666); }

  // Invalid: no frame, and a negative interval.
  BeginFrameArgs() = default;

  static BeginFrameArgs Create(uint64_t source_id, uint64_t sequence_number,
                               base::TimeTicks frame_time, base::TimeTicks deadline,
                               base::TimeDelta interval, BeginFrameArgsType type);

  // The type's name; any other value gives "Unknown BeginFrameArgsType value: <n>".
  static std::string TypeToString(BeginFrameArgsType type);

  // Only arguments with a non-negative interval describe a frame.
  bool IsValid() const { return !interval.is_negative(); }

  // Whether these arguments describe a later frame than `other`: later in the same source's
  // sequence, or, from another source, starting later. Anything is newer than invalid args.
  bool IsNewerThan(const BeginFrameArgs& other) const;

  void AsValueInto(base::trace_event::TracedValue* state) const;
  std::unique_ptr<base::trace_event::TracedValue> AsValue() const;

  friend bool operator==(const BeginFrameArgs&, const BeginFrameArgs&) = default;

  BeginFrameId frame_id;
  base::TimeTicks frame_time;
  base::TimeTicks deadline;
  base::TimeDelta interval = base::Microseconds(-1);
  // Begin frames withheld from this observer since the previous one it got.
  uint64_t frames_throttled_since_last = 0;
  int64_t trace_id = -1;
  BeginFrameArgsType type = INVALID;
  bool on_critical_path = true;
  // The observer should only run animations, not produce a new frame of content.
  bool animate_only = false;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_ARGS_H_
