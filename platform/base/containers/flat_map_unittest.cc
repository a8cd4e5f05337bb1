/*
 * Checks the sorted-vector map and set through their public operations: ordering, treatment of
 * duplicates, lookup, erasure and handing the underlying vector out and back. Expected contents
 * are written in key order, so the comparisons test sorting along with membership.
 */
#include "platform/base/containers/flat_map.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/containers/flat_set.h"

namespace base {
namespace {

TEST(FlatMapTest, KeepsKeysSortedAndFirstOfDuplicates) {
  // Key 3 appears twice and the earlier "c" must win over "x".
  flat_map<int, std::string> map{{3, "c"}, {1, "a"}, {3, "x"}, {2, "b"}};
  std::vector<std::pair<int, std::string>> expected{{1, "a"}, {2, "b"}, {3, "c"}};
  EXPECT_EQ(std::vector(map.begin(), map.end()), expected);

  EXPECT_FALSE(map.insert({2, "z"}).second);
  EXPECT_EQ(map.at(2), "b");
  map.insert_or_assign(2, "y");
  EXPECT_EQ(map[2], "y");
  // operator[] inserts a default value for the missing key before the assignment, and the new key
  // must sort to the front.
  map[0] = "zero";
  EXPECT_EQ(map.begin()->second, "zero");
}

TEST(FlatMapTest, FindAndBoundsUseBinarySearch) {
  flat_map<uint32_t, int> map;
  // The two keys with the top bit set would sort before 1 if compared as signed numbers, so this
  // also pins unsigned ordering.
  for (uint32_t key : {0xFFFFFFFFu, 7u, 0x80000000u, 1u}) map[key] = static_cast<int>(key & 7);
  EXPECT_EQ(map.begin()->first, 1u);
  EXPECT_EQ(map.rbegin()->first, 0xFFFFFFFFu);
  EXPECT_EQ(map.find(6u), map.end());
  // Key 6 is absent, so lower_bound gives the next larger key, while upper_bound(7) skips the
  // equal one.
  EXPECT_EQ(map.lower_bound(6u)->first, 7u);
  EXPECT_EQ(map.upper_bound(7u)->first, 0x80000000u);
  EXPECT_TRUE(map.contains(0x80000000u));
}

TEST(FlatMapTest, EraseInPlace) {
  flat_map<int, int> map{{1, 10}, {2, 20}, {3, 30}, {4, 40}};
  EXPECT_EQ(map.erase(2), 1u);
  EXPECT_EQ(map.erase(2), 0u);
  auto next = map.erase(map.find(3));
  EXPECT_EQ(next->first, 4);
  // After 2 and 3 are gone, the values 10 and 40 remain, and only 40 exceeds 15.
  EXPECT_EQ(EraseIf(map, [](const auto& entry) { return entry.second > 15; }), 1u);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->first, 1);
}

TEST(FlatMapTest, TransparentLookupWithStringView) {
  flat_map<std::string, int> map{{"b", 2}, {"a", 1}};
  // The default std::less<> compares a string with a string_view directly, so the lookup needs no
  // std::string key.
  std::string_view key = "b";
  EXPECT_EQ(map.find(key)->second, 2);
}

TEST(FlatSetTest, SortedUniqueAndErase) {
  flat_set<int> set{5, 1, 5, 3};
  EXPECT_EQ(std::vector(set.begin(), set.end()), (std::vector<int>{1, 3, 5}));
  EXPECT_TRUE(set.insert(4).second);
  EXPECT_FALSE(set.insert(4).second);
  EXPECT_EQ(set.erase(1), 1u);
  // The set holds 3, 4 and 5 here, so the two odd values go and 4 stays.
  EXPECT_EQ(EraseIf(set, [](int v) { return v % 2 == 1; }), 2u);
  EXPECT_EQ(std::vector(set.begin(), set.end()), (std::vector<int>{4}));
  EXPECT_EQ(set, flat_set<int>{4});
}

TEST(FlatSetTest, StorageGoesRoundThroughExtractAndReplace) {
  flat_set<int> set{2, 1};
  std::vector<int> items = std::move(set).extract();
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(items, (std::vector<int>{1, 2}));
  const int* storage = items.data();
  // Two elements fit in the capacity the vector already has, so assign keeps the same storage. The
  // final pointer comparison then shows that replace adopted that buffer instead of copying it.
  // The new items are supplied sorted and without duplicates.
  items.assign({3, 7});
  set.replace(std::move(items));
  EXPECT_EQ(set, (flat_set<int>{3, 7}));
  EXPECT_TRUE(set.contains(7));
  EXPECT_EQ(&*set.begin(), storage);
}

}  // namespace
}  // namespace base
