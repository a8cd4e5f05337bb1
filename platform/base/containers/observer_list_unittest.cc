/*
 * Tests an observer list whose contents change while it is being walked. Observers append their
 * names to a shared log, and one of them can be armed with an action that runs inside its own
 * notification, so the change lands in the middle of a walk. The logs of that walk and of the next
 * one show which observers were reached and in what order. A death test covers destroying the list
 * during a walk.
 */
#include "platform/base/containers/observer_list.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

class Observer {
 public:
  Observer(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

  // Runs once, at the observer's next notification.
  void DoOnNextNotify(std::function<void()> action) { action_ = std::move(action); }

  void Notify() {
    log_->push_back(name_);
    // The action is moved out and action_ emptied before the call, so a later or nested
    // notification does not run it again, and the action may arm a new one.
    if (auto action = std::exchange(action_, nullptr)) action();
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  std::function<void()> action_;
};

class ObserverListTest : public testing::Test {
 protected:
  // Called outside a walk, this is an outermost walk, so slots emptied by an action are compacted
  // by the time it returns.
  void NotifyAll() {
    for (Observer& observer : list_) observer.Notify();
  }

  std::vector<std::string> log_;
  Observer a_{"a", &log_}, b_{"b", &log_}, c_{"c", &log_}, d_{"d", &log_};
  ObserverList<Observer> list_;
};

TEST_F(ObserverListTest, NotifiesInRegistrationOrderAndIgnoresDuplicates) {
  list_.AddObserver(&b_);
  list_.AddObserver(&a_);
  list_.AddObserver(&b_);
  list_.RemoveObserver(&c_);  // Absent: nothing happens.
  NotifyAll();
  EXPECT_EQ(log_, (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(list_.HasObserver(&a_));
  EXPECT_FALSE(list_.HasObserver(&c_));
}

// Changes made by the observer "a" (first of a, b, c) during one walk, and what that walk and
// the next one reach.
struct ReentrancyCase {
  const char* name;
  // Receives the list, then a, b, c and d; d is not registered when the first walk starts.
  std::function<void(ObserverList<Observer>&, Observer&, Observer&, Observer&, Observer&)> change;
  std::vector<std::string> first_walk;
  std::vector<std::string> second_walk;
};

class ObserverListReentrancyTest : public ObserverListTest,
                                   public testing::WithParamInterface<ReentrancyCase> {};

TEST_P(ObserverListReentrancyTest, ChangeDuringWalk) {
  const ReentrancyCase& test_case = GetParam();
  for (Observer* observer : {&a_, &b_, &c_}) list_.AddObserver(observer);
  // The captured references stay valid because the action fires within the first NotifyAll below,
  // before this body returns.
  a_.DoOnNextNotify([&] { test_case.change(list_, a_, b_, c_, d_); });

  NotifyAll();
  EXPECT_EQ(log_, test_case.first_walk);
  log_.clear();
  NotifyAll();
  EXPECT_EQ(log_, test_case.second_walk);
}

using List = ObserverList<Observer>;
INSTANTIATE_TEST_SUITE_P(
    All, ObserverListReentrancyTest,
    testing::Values(ReentrancyCase{"RemoveSelf",
                                   [](List& l, Observer& a, Observer&, Observer&, Observer&) {
                                     l.RemoveObserver(&a);
                                   },
                                   {"a", "b", "c"},
                                   {"b", "c"}},
                    ReentrancyCase{"RemoveLater",
                                   [](List& l, Observer&, Observer& b, Observer&, Observer&) {
                                     l.RemoveObserver(&b);
                                   },
                                   {"a", "c"},
                                   {"a", "c"}},
                    ReentrancyCase{"AddNew",
                                   [](List& l, Observer&, Observer&, Observer&, Observer& d) {
                                     l.AddObserver(&d);
                                   },
                                   {"a", "b", "c", "d"},
                                   {"a", "b", "c", "d"}},
                    ReentrancyCase{"AddPresent",
                                   [](List& l, Observer& a, Observer&, Observer&, Observer&) {
                                     l.AddObserver(&a);
                                   },
                                   {"a", "b", "c"},
                                   {"a", "b", "c"}},
                    ReentrancyCase{"RemoveThenReAdd",
                                   [](List& l, Observer&, Observer& b, Observer&, Observer&) {
                                     // The slots go from [a, b, c] to [a, empty, c, b]: b loses
                                     // its old place, and the same walk reaches it after c.
                                     l.RemoveObserver(&b);
                                     l.AddObserver(&b);
                                   },
                                   {"a", "c", "b"},
                                   {"a", "c", "b"}},
                    ReentrancyCase{"RemoveAllAndAdd",
                                   [](List& l, Observer& a, Observer& b, Observer& c, Observer& d) {
                                     // Clear empties the three slots without shrinking the vector,
                                     // so d lands at index 3 and the walk, moving on from index 0,
                                     // skips ahead to it.
                                     l.Clear();
                                     l.AddObserver(&d);
                                   },
                                   {"a", "d"},
                                   {"d"}}),
    [](const testing::TestParamInfo<ReentrancyCase>& info) { return info.param.name; });

TEST_F(ObserverListTest, NestedWalkCompactsOnlyWhenOutermostWalkEnds) {
  for (Observer* observer : {&a_, &b_, &c_}) list_.AddObserver(observer);
  std::vector<std::string> inner_log;
  a_.DoOnNextNotify([&] {
    list_.RemoveObserver(&b_);
    // A nested walk skips the emptied slot and leaves it for the outer walk to compact.
    for (Observer& observer : list_) {
      // Leaves [empty, empty, c] with the outer walk still at index 0. Compacting when the inner
      // walk ends would shift c to index 0, and the outer walk, stepping to index 1, would miss
      // it.
      if (&observer == &c_) list_.RemoveObserver(&a_);
      inner_log.push_back(&observer == &a_ ? "a" : &observer == &c_ ? "c" : "?");
    }
    EXPECT_FALSE(list_.HasObserver(&a_));
    EXPECT_FALSE(list_.empty());
  });

  NotifyAll();
  EXPECT_EQ(inner_log, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "c"}));
  log_.clear();
  NotifyAll();
  EXPECT_EQ(log_, (std::vector<std::string>{"c"}));
}

TEST_F(ObserverListTest, EmptyIgnoresEmptiedSlots) {
  EXPECT_TRUE(list_.empty());
  list_.AddObserver(&a_);
  a_.DoOnNextNotify([&] {
    list_.RemoveObserver(&a_);
    // The vector still holds one emptied slot here, so empty() has to look at the slots rather
    // than at the size.
    EXPECT_TRUE(list_.empty());
  });
  NotifyAll();
  EXPECT_TRUE(list_.empty());
}

TEST(ObserverListDeathTest, DestroyedDuringWalk) {
  std::vector<std::string> log;
  Observer observer("a", &log);
  auto* list = new ObserverList<Observer>;
  list->AddObserver(&observer);
  observer.DoOnNextNotify([list] { delete list; });
  // The statement runs in a child process, which the CHECK in the destructor ends; the parent's
  // list is untouched and is deleted below.
  EXPECT_DEATH(
      {
        for (Observer& o : *list) o.Notify();
      },
      "observer list destroyed during a walk");
  delete list;
}

}  // namespace
}  // namespace base
