#ifndef PLATFORM_BASE_SEQUENCE_CHECKER_H_
#define PLATFORM_BASE_SEQUENCE_CHECKER_H_

#include <atomic>

#include "platform/base/check.h"
#include "platform/base/platform_export.h"
#include "platform/base/threading/sequence_id.h"

// Checks, where DCHECK_IS_ON(), that an object is used on one sequence only:
//
//   class Foo {
//     void Bar() { DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_); }
//     SEQUENCE_CHECKER(sequence_checker_);
//   };
//
// Otherwise the checks compile to nothing; the member stays, so that a class has one layout
// whatever its includer defines.
namespace base {

class LOOM_PLATFORM_EXPORT SequenceChecker {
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

#define SEQUENCE_CHECKER(name) ::base::SequenceChecker name
#if DCHECK_IS_ON()
#define DCHECK_CALLED_ON_VALID_SEQUENCE(name) \
  DCHECK((name).CalledOnValidSequence()) << "used off its sequence. "
#define DETACH_FROM_SEQUENCE(name) (name).DetachFromSequence()
#else
#define DCHECK_CALLED_ON_VALID_SEQUENCE(name) DCHECK(true)
#define DETACH_FROM_SEQUENCE(name)
#endif

#endif  // PLATFORM_BASE_SEQUENCE_CHECKER_H_
