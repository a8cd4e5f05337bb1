/*
 * Checks that reference-counted objects are destroyed exactly once, when the last scoped_refptr
 * lets go, on one thread and across two. The helper classes report their destruction through
 * pointers to flags or counters owned by the test, which must therefore outlive the objects. The
 * threaded cases wait on futures with a time limit, so that the counters are read only after both
 * workers have finished.
 */
#include "platform/base/memory/ref_counted.h"

#include <chrono>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/test/run_on.h"

namespace base {
namespace {

constexpr std::chrono::microseconds kThreadWait(test::kThreadTimeout.InMicroseconds());

class Plain : public RefCounted<Plain> {
 public:
  explicit Plain(bool* destroyed) : destroyed_(destroyed) {}

 private:
  friend class RefCounted<Plain>;
  // Private, so that outside code cannot delete the object past its count; the friend declaration
  // lets the base class do it.
  ~Plain() { *destroyed_ = true; }

  bool* destroyed_;
};

class Shared : public RefCountedThreadSafe<Shared> {
 public:
  explicit Shared(std::atomic<int>* destroyed) : destroyed_(destroyed) {}

 private:
  friend class RefCountedThreadSafe<Shared>;
  ~Shared() { destroyed_->fetch_add(1); }

  std::atomic<int>* destroyed_;
};

class StartsAtOne : public RefCountedThreadSafe<StartsAtOne> {
 public:
  static constexpr bool kRefCountStartsAtOne = true;

 private:
  friend class RefCountedThreadSafe<StartsAtOne>;
  ~StartsAtOne() = default;
};

TEST(RefCountedTest, LastReferenceDestroys) {
  bool destroyed = false;
  scoped_refptr<Plain> first = MakeRefCounted<Plain>(&destroyed);
  EXPECT_TRUE(first->HasOneRef());
  scoped_refptr<Plain> second = first;
  EXPECT_FALSE(first->HasOneRef());
  EXPECT_TRUE(first == second);
  first = nullptr;
  EXPECT_FALSE(destroyed);
  // Moving passes the reference on without touching the count, so `second` becomes null and the
  // reset of `third` drops the last one.
  scoped_refptr<Plain> third = std::move(second);
  EXPECT_FALSE(second);
  third.reset();
  EXPECT_TRUE(destroyed);
}

TEST(RefCountedTest, CountStartingAtOneIsAdopted) {
  // The count is already 1 after construction. Wrapping the pointer the ordinary way would raise
  // it to 2 and leave a reference that nobody drops, so both paths have to adopt it.
  scoped_refptr<StartsAtOne> made = MakeRefCounted<StartsAtOne>();
  EXPECT_TRUE(made->HasOneRef());
  scoped_refptr<StartsAtOne> adopted = AdoptRef(new StartsAtOne());
  EXPECT_TRUE(adopted->HasOneRef());
}

TEST(RefCountedThreadSafeTest, CountHoldsAcrossTwoThreads) {
  constexpr int kIterations = 100000;
  std::atomic<int> destroyed{0};
  scoped_refptr<Shared> shared = MakeRefCounted<Shared>(&destroyed);

  Shared* raw = shared.get();
  auto churn = [raw] {
    for (int i = 0; i < kIterations; ++i) {
      // Building a scoped_refptr from a raw pointer is sound only because `shared` keeps the count
      // at 1 or more until both workers are done. Each pass takes four references, one here and
      // three in the vector, and drops them all at the end of the loop body.
      scoped_refptr<Shared> copy = raw;
      std::vector<scoped_refptr<Shared>> more(3, copy);
    }
  };
  std::future<void> a = std::async(std::launch::async, churn);
  std::future<void> b = std::async(std::launch::async, churn);
  ASSERT_EQ(a.wait_for(kThreadWait), std::future_status::ready);
  ASSERT_EQ(b.wait_for(kThreadWait), std::future_status::ready);

  EXPECT_EQ(destroyed.load(), 0);
  EXPECT_TRUE(shared->HasOneRef());
  shared = nullptr;
  EXPECT_EQ(destroyed.load(), 1);
}

// Each holder writes its own slot before dropping its reference; whichever drops the last one
// destroys the object, once, and sees both writes.
class TwoSlots : public RefCountedThreadSafe<TwoSlots> {
 public:
  TwoSlots(std::atomic<int>* destroyed, std::atomic<int>* missed)
      : destroyed_(destroyed), missed_(missed) {}

  // Plain ints on purpose: the destructor sees both writes only if the ordering in Release() makes
  // them visible.
  int slots[2] = {0, 0};

 private:
  friend class RefCountedThreadSafe<TwoSlots>;
  ~TwoSlots() {
    if (slots[0] != 1 || slots[1] != 1) missed_->fetch_add(1);
    destroyed_->fetch_add(1);
  }

  std::atomic<int>* destroyed_;
  std::atomic<int>* missed_;
};

TEST(RefCountedThreadSafeTest, LastTwoReferencesDroppedOnTwoThreadsDestroyOnce) {
  constexpr int kRounds = 500;
  std::atomic<int> destroyed{0};
  std::atomic<int> missed{0};
  // Which thread drops last depends on timing, so the race is run many times over.
  for (int round = 0; round < kRounds; ++round) {
    scoped_refptr<TwoSlots> first = MakeRefCounted<TwoSlots>(&destroyed, &missed);
    scoped_refptr<TwoSlots> second = first;
    auto drop = [](scoped_refptr<TwoSlots> held, int slot) {
      held->slots[slot] = 1;
      held = nullptr;
    };
    // The references are moved into the tasks, so the test keeps none and the count of 2 belongs
    // to the two workers alone.
    std::future<void> a = std::async(std::launch::async, drop, std::move(first), 0);
    std::future<void> b = std::async(std::launch::async, drop, std::move(second), 1);
    ASSERT_EQ(a.wait_for(kThreadWait), std::future_status::ready);
    ASSERT_EQ(b.wait_for(kThreadWait), std::future_status::ready);
  }
  EXPECT_EQ(destroyed.load(), kRounds);
  EXPECT_EQ(missed.load(), 0);
}

}  // namespace
}  // namespace base
