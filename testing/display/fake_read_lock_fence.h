#ifndef TESTING_DISPLAY_FAKE_READ_LOCK_FENCE_H_
#define TESTING_DISPLAY_FAKE_READ_LOCK_FENCE_H_

#include "loom/service/display/resources/read_lock_fence.h"

namespace loom {

// A read-lock fence that tests pass by hand; it records whether it was set.
class FakeReadLockFence : public ReadLockFence {
 public:
  FakeReadLockFence() = default;

  void Pass() { passed_ = true; }
  bool was_set() const { return was_set_; }

  // ReadLockFence:
  void Set() override { was_set_ = true; }
  bool HasPassed() override { return passed_; }

 private:
  ~FakeReadLockFence() override = default;

  bool was_set_ = false;
  bool passed_ = false;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_FAKE_READ_LOCK_FENCE_H_
