#ifndef PLATFORM_BASE_THREADING_SEQUENCE_ID_H_
#define PLATFORM_BASE_THREADING_SEQUENCE_ID_H_

#include <cstdint>

namespace base::internal {

// Identifies a sequence: an order of tasks that never run at the same time. Task runners set
// the id of their sequence while they run its tasks; outside of them, each thread is its own
// sequence. Never zero.
using SequenceId = uint64_t;

SequenceId NewSequenceId();

// The sequence the calling code runs on.
SequenceId CurrentSequenceId();

// Makes `id` the calling thread's current sequence for the life of this object.
class ScopedSetSequence {
 public:
  explicit ScopedSetSequence(SequenceId id);
  ScopedSetSequence(const ScopedSetSequence&) = delete;
  ScopedSetSequence& operator=(const ScopedSetSequence&) = delete;
  ~ScopedSetSequence();

 private:
  const SequenceId previous_;
};

}  // namespace base::internal

#endif  // PLATFORM_BASE_THREADING_SEQUENCE_ID_H_
