/*
 * Checks order, iteration, erasure and ownership while the ring is wrapped or growing, the states
 * in which a wrong slot calculation would show up as misplaced elements.
 */
#include "platform/base/containers/circular_deque.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(CircularDequeTest, FifoAcrossWrapAndGrowth) {
  circular_deque<int> deque;
  int next_in = 0, next_out = 0;
  // Interleave pushes and pops so that the ring wraps several times while it grows.
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 3; ++i) deque.push_back(next_in++);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(deque.front(), next_out++);
      deque.pop_front();
    }
  }
  // Each round adds three and removes two, so 150 pushes and 100 pops leave the values 100 to 149.
  EXPECT_EQ(deque.size(), 50u);
  for (size_t i = 0; i < deque.size(); ++i) EXPECT_EQ(deque[i], next_out + static_cast<int>(i));
  EXPECT_EQ(deque.back(), next_in - 1);
}

TEST(CircularDequeTest, BothEndsIteratorsAndErase) {
  circular_deque<std::string> deque{"b", "c"};
  // Two items fill the initial buffer exactly, so this push grows it to 4 and puts "a" in the last
  // slot. With "d" added the ring is full and wrapped, which the iterator comparisons then cross.
  deque.push_front("a");
  deque.emplace_back("d");
  EXPECT_EQ(std::vector(deque.begin(), deque.end()),
            (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(std::vector(deque.rbegin(), deque.rend()),
            (std::vector<std::string>{"d", "c", "b", "a"}));
  auto it = deque.erase(deque.begin() + 1);
  EXPECT_EQ(*it, "c");
  deque.pop_back();
  EXPECT_EQ(std::vector(deque.cbegin(), deque.cend()), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(deque.end() - deque.begin(), 2);
}

TEST(CircularDequeTest, MoveOnlyElementsAndCopies) {
  circular_deque<std::unique_ptr<int>> owned;
  // Growing from 4 to 8 to 16 must move the pointers, since unique_ptr cannot be copied.
  for (int i = 0; i < 10; ++i) owned.push_front(std::make_unique<int>(i));
  EXPECT_EQ(*owned.front(), 9);
  circular_deque<std::unique_ptr<int>> moved = std::move(owned);
  EXPECT_TRUE(owned.empty());
  EXPECT_EQ(*moved.back(), 0);

  circular_deque<int> a{1, 2, 3};
  circular_deque<int> b = a;
  // Popping from the copy must leave the source at three elements, showing separate storage.
  b.pop_front();
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(b, (circular_deque<int>{2, 3}));
}

}  // namespace
}  // namespace base
