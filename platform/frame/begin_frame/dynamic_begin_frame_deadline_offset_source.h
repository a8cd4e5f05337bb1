#ifndef PLATFORM_FRAME_BEGIN_FRAME_DYNAMIC_BEGIN_FRAME_DEADLINE_OFFSET_SOURCE_H_
#define PLATFORM_FRAME_BEGIN_FRAME_DYNAMIC_BEGIN_FRAME_DEADLINE_OFFSET_SOURCE_H_

#include "platform/base/memory/weak_ptr.h"
#include "platform/base/time/time.h"

namespace loom {

// Tells a begin-frame source how much earlier than the next frame its observers' work must be
// in, e.g. to leave the display time to draw.
class DynamicBeginFrameDeadlineOffsetSource {
 public:
  virtual ~DynamicBeginFrameDeadlineOffsetSource() = default;

  virtual base::TimeDelta GetDeadlineOffset(base::TimeDelta interval) const = 0;

  // Sources hold the offset source weakly: its owner need not withdraw it before dying.
  base::WeakPtr<const DynamicBeginFrameDeadlineOffsetSource> GetWeakPtr() const {
    return weak_factory_.GetWeakPtr();
  }

 private:
  base::WeakPtrFactory<const DynamicBeginFrameDeadlineOffsetSource> weak_factory_{this};
};

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_DYNAMIC_BEGIN_FRAME_DEADLINE_OFFSET_SOURCE_H_
