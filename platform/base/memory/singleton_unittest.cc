/*
 * Checks lazy creation and teardown of singletons, and the order in which exit callbacks run. Each
 * test opens a ShadowingAtExitManager in an inner scope, so that closing the scope runs the
 * callbacks in mid-test and their effects can be checked.
 */
#include "platform/base/memory/singleton.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/at_exit.h"

namespace base {
namespace {

class Counted {
 public:
  static Counted* GetInstance() { return Singleton<Counted>::get(); }

  static int constructed;
  static int destroyed;

 private:
  friend struct DefaultSingletonTraits<Counted>;
  Counted() { ++constructed; }
  ~Counted() { ++destroyed; }
};

int Counted::constructed = 0;
int Counted::destroyed = 0;

TEST(SingletonTest, CreatedOnceAndDeletedByTheAtExitManager) {
  Counted::constructed = Counted::destroyed = 0;
  Counted* first;
  {
    ShadowingAtExitManager at_exit;
    std::vector<Counted*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the slots are read after the joins, so the vector
    // needs no lock.
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = Counted::GetInstance(); });
    for (auto& thread : threads) thread.join();
    first = seen[0];
    for (Counted* instance : seen) EXPECT_EQ(instance, first);
    EXPECT_EQ(Counted::constructed, 1);
    EXPECT_EQ(Counted::destroyed, 0);
  }
  EXPECT_EQ(Counted::destroyed, 1);

  // A fresh one after the reset.
  ShadowingAtExitManager at_exit;
  Counted::GetInstance();
  // The counters were not cleared after the first scope, so the second instance brings the total
  // to 2.
  EXPECT_EQ(Counted::constructed, 2);
}

TEST(AtExitManagerTest, RunsCallbacksLastRegisteredFirst) {
  struct Record {
    std::vector<int>* order;
    int id;
  };
  std::vector<int> order;
  // Declared outside the scope below because the callbacks receive pointers to these records and
  // run when that scope closes.
  Record records[] = {{&order, 0}, {&order, 1}, {&order, 2}};
  {
    ShadowingAtExitManager at_exit;
    for (Record& record : records) {
      AtExitManager::RegisterCallback(
          [](void* param) {
            auto* record = static_cast<Record*>(param);
            record->order->push_back(record->id);
          },
          &record);
    }
    EXPECT_TRUE(order.empty());
  }
  EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}

}  // namespace
}  // namespace base
