#ifndef PLATFORM_BASE_TEST_CHECKED_LAYOUT_H_
#define PLATFORM_BASE_TEST_CHECKED_LAYOUT_H_

#include <cstddef>

#include "platform/base/sequence_checker.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/threading/thread_checker.h"

namespace base::test {

// Holds every checker whose checks are debug-only, for tests that compare how files compiled
// with and without NDEBUG see it.
struct CheckedLayout {
  Lock lock;
  SEQUENCE_CHECKER(sequence_checker);
  THREAD_CHECKER(thread_checker);
};

// As seen by a file compiled with NDEBUG.
size_t SizeOfCheckedLayoutWithNdebug();
bool DcheckIsOnWithNdebug();

}  // namespace base::test

#endif  // PLATFORM_BASE_TEST_CHECKED_LAYOUT_H_
