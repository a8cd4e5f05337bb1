#include "platform/base/memory/ref_counted.h"

#include <chrono>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/memory/scoped_refptr.h"

namespace base {
namespace {

class Plain : public RefCounted<Plain> {
 public:
  explicit Plain(bool* destroyed) : destroyed_(destroyed) {}

 private:
  friend class RefCounted<Plain>;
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
  scoped_refptr<Plain> third = std::move(second);
  EXPECT_FALSE(second);
  third.reset();
  EXPECT_TRUE(destroyed);
}

TEST(RefCountedTest, CountStartingAtOneIsAdopted) {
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
      scoped_refptr<Shared> copy = raw;
      std::vector<scoped_refptr<Shared>> more(3, copy);
    }
  };
  std::future<void> a = std::async(std::launch::async, churn);
  std::future<void> b = std::async(std::launch::async, churn);
  ASSERT_EQ(a.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  ASSERT_EQ(b.wait_for(std::chrono::seconds(60)), std::future_status::ready);

  EXPECT_EQ(destroyed.load(), 0);
  EXPECT_TRUE(shared->HasOneRef());
  shared = nullptr;
  EXPECT_EQ(destroyed.load(), 1);
}

}  // namespace
}  // namespace base
