/*
 * Checks that the scoped helpers take and give back a Lock at the right moments, by trying it from
 * a second thread. A death test covers AssertAcquired() on a lock nobody holds.
 */
#include "platform/base/synchronization/lock.h"

#include <thread>

#include "gtest/gtest.h"

namespace base {
namespace {

bool TryFromOtherThread(Lock& lock) {
  bool acquired = false;
  // A std::mutex may not be tried by the thread that holds it, so another thread asks; it releases
  // what it gets, leaving the lock as it was.
  std::thread([&] {
    if (lock.Try()) {
      acquired = true;
      lock.Release();
    }
  }).join();
  return acquired;
}

TEST(LockTest, AutoLockHoldsAndAutoUnlockReleases) {
  Lock lock;
  {
    AutoLock hold(lock);
    lock.AssertAcquired();
    EXPECT_FALSE(TryFromOtherThread(lock));
    {
      AutoUnlock release(lock);
      EXPECT_TRUE(TryFromOtherThread(lock));
    }
    lock.AssertAcquired();
  }
  EXPECT_TRUE(TryFromOtherThread(lock));
}

TEST(LockTest, ReleasableAutoLockReleasesEarlyOnceOrAtItsEnd) {
  Lock lock;
  {
    ReleasableAutoLock hold(lock);
    EXPECT_FALSE(TryFromOtherThread(lock));
    hold.Release();
    EXPECT_TRUE(TryFromOtherThread(lock));
  }
  // Released early, it does not release again at its end.
  EXPECT_TRUE(TryFromOtherThread(lock));
  {
    ReleasableAutoLock hold(lock);
    EXPECT_FALSE(TryFromOtherThread(lock));
  }
  EXPECT_TRUE(TryFromOtherThread(lock));
}

#if DCHECK_IS_ON()
TEST(LockDeathTest, AssertAcquiredCatchesAnUnheldLock) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Lock lock;
  // The pattern matches the text of the failed condition, so renaming the field means changing it
  // here.
  EXPECT_DEATH(lock.AssertAcquired(), "owner_");
}
#endif

}  // namespace
}  // namespace base
