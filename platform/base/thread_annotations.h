#ifndef PLATFORM_BASE_THREAD_ANNOTATIONS_H_
#define PLATFORM_BASE_THREAD_ANNOTATIONS_H_

// Lock annotations, checked by clang's -Wthread-safety (the fuzz preset builds with it) and
// nothing to other compilers:
//
//   base::Lock lock_;
//   int count_ GUARDED_BY(lock_);
//   void AddLocked() EXCLUSIVE_LOCKS_REQUIRED(lock_);
//
// The names (GUARDED_BY, PT_GUARDED_BY, EXCLUSIVE_LOCKS_REQUIRED, LOCKS_EXCLUDED, LOCKABLE,
// SCOPED_LOCKABLE, EXCLUSIVE_LOCK_FUNCTION, EXCLUSIVE_TRYLOCK_FUNCTION, UNLOCK_FUNCTION,
// ASSERT_EXCLUSIVE_LOCK, NO_THREAD_SAFETY_ANALYSIS) are Abseil's, which its own headers define
// too: one definition, whichever is included first.
#include "absl/base/thread_annotations.h"

#endif  // PLATFORM_BASE_THREAD_ANNOTATIONS_H_
