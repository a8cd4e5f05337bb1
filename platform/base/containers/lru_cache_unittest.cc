#include "platform/base/containers/lru_cache.h"

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(LRUCacheTest, EvictsLeastRecentlyUsedAndPeekDoesNotRefresh) {
  LRUCache<int, int> cache(3);
  cache.Put(1, 10);
  cache.Put(2, 20);
  cache.Put(3, 30);

  EXPECT_EQ(cache.Get(1)->second, 10);   // 1 becomes the most recent; 2 is now the oldest.
  EXPECT_EQ(cache.Peek(2)->second, 20);  // Reading 2 by peek leaves it the oldest.
  cache.Put(4, 40);

  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.Peek(2), cache.end());
  EXPECT_NE(cache.Peek(1), cache.end());
  std::vector<int> order;
  for (const auto& [key, value] : cache) order.push_back(key);
  EXPECT_EQ(order, (std::vector<int>{4, 1, 3}));
}

TEST(LRUCacheTest, PutReplacesAndRefreshes) {
  LRUCache<int, int> cache(2);
  cache.Put(1, 10);
  cache.Put(2, 20);
  cache.Put(1, 11);
  cache.Put(3, 30);  // Evicts 2, the oldest after 1 was replaced.
  EXPECT_EQ(cache.Peek(1)->second, 11);
  EXPECT_EQ(cache.Get(2), cache.end());
  cache.Erase(cache.Peek(1));
  EXPECT_EQ(cache.size(), 1u);
}

TEST(LRUCacheTest, HoldsItsLimitOf128) {
  LRUCache<int, int> cache(128);
  for (int i = 0; i < 200; ++i) cache.Put(i, i);
  EXPECT_EQ(cache.size(), 128u);
  EXPECT_EQ(cache.Peek(71), cache.end());
  EXPECT_EQ(cache.Peek(72)->second, 72);
}

}  // namespace
}  // namespace base
