/*
 * Binds an object to one sequence through an atomic id, where 0 means detached.
 */
#include "platform/base/sequence_checker.h"

namespace base {

SequenceChecker::SequenceChecker() : sequence_(internal::CurrentSequenceId()) {}

bool SequenceChecker::CalledOnValidSequence() const {
  const internal::SequenceId current = internal::CurrentSequenceId();
  internal::SequenceId bound = 0;
  // Claims a detached checker in one atomic step; on failure `bound` receives the id already
  // stored.
  if (sequence_.compare_exchange_strong(bound, current, std::memory_order_relaxed)) return true;
  return bound == current;
}

void SequenceChecker::DetachFromSequence() { sequence_.store(0, std::memory_order_relaxed); }

}  // namespace base
