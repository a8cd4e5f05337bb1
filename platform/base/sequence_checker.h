#ifndef PLATFORM_BASE_SEQUENCE_CHECKER_H_
#define PLATFORM_BASE_SEQUENCE_CHECKER_H_

#include <atomic>

#include "platform/base/check.h"
#include "platform/base/threading/sequence_id.h"

// Checks, in debug builds, that an object is used on one sequence only:
//
//   class Foo {
//     void Bar() { DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_); }
//     SEQUENCE_CHECKER(sequence_checker_);
//   };
//
// In release builds the member and the checks compile to nothing.
namespace base {

class SequenceChecker {
 public:
  // Bound to the sequence that constructs it.
  SequenceChecker();
  SequenceChecker(const SequenceChecker&) = delete;
  SequenceChecker& operator=(const SequenceChecker&) = delete;

  // True on the bound sequence. A detached checker binds to the sequence that asks.
  bool CalledOnValidSequence() const;
  // Lets the next caller's sequence become the bound one (e.g. after construction elsewhere).
  void DetachFromSequence();

 private:
  mutable std::atomic<internal::SequenceId> sequence_;
};

}  // namespace base

#if DCHECK_IS_ON()
#define SEQUENCE_CHECKER(name) ::base::SequenceChecker name
#define DCHECK_CALLED_ON_VALID_SEQUENCE(name) \
  DCHECK((name).CalledOnValidSequence()) << "used off its sequence. "
#define DETACH_FROM_SEQUENCE(name) (name).DetachFromSequence()
#else
#define SEQUENCE_CHECKER(name) static_assert(true, "")
#define DCHECK_CALLED_ON_VALID_SEQUENCE(name) DCHECK(true)
#define DETACH_FROM_SEQUENCE(name)
#endif

#endif  // PLATFORM_BASE_SEQUENCE_CHECKER_H_
