#ifndef PLATFORM_FRAME_BEGIN_FRAME_SYNTHETIC_BEGIN_FRAME_SOURCE_H_
#define PLATFORM_FRAME_BEGIN_FRAME_SYNTHETIC_BEGIN_FRAME_SOURCE_H_

#include <cstdint>

#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_source.h"

namespace loom {

// A source that makes its own begin frames from a timer rather than receiving them.
class SyntheticBeginFrameSource : public BeginFrameSource {
 public:
  explicit SyntheticBeginFrameSource(uint32_t restart_id) : BeginFrameSource(restart_id) {}
  ~SyntheticBeginFrameSource() override = default;

  // The display's vsync timebase and interval, for sources that follow them.
  virtual void OnUpdateVSyncParameters(base::TimeTicks timebase, base::TimeDelta interval) = 0;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_SYNTHETIC_BEGIN_FRAME_SOURCE_H_
