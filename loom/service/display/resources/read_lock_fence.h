#ifndef LOOM_SERVICE_DISPLAY_RESOURCES_READ_LOCK_FENCE_H_
#define LOOM_SERVICE_DISPLAY_RESOURCES_READ_LOCK_FENCE_H_

#include "platform/base/memory/ref_counted.h"

namespace loom {

// Stands for the reads of one drawn frame. A renderer installs one per frame on the display
// resource provider; resources locked under it do not go back to their clients before it has
// passed. Shared between the renderer, the provider and every resource locked under it.
class ReadLockFence : public base::RefCountedThreadSafe<ReadLockFence> {
 public:
  ReadLockFence(const ReadLockFence&) = delete;
  ReadLockFence& operator=(const ReadLockFence&) = delete;

  // The fence is in use: resources locked under it are read by the frame being drawn.
  virtual void Set() = 0;
  // The reads the fence stands for are finished.
  virtual bool HasPassed() = 0;

 protected:
  friend class base::RefCountedThreadSafe<ReadLockFence>;
  ReadLockFence() = default;
  virtual ~ReadLockFence() = default;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RESOURCES_READ_LOCK_FENCE_H_
