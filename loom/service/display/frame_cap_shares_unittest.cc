#include "loom/service/display/frame_cap_shares.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace loom {
namespace {

using Client = FrameCapShares::Client;
constexpr Client kBrowser = std::nullopt;

// Each client asks for `operations` of one pixel each, in the order given; then all of them, in
// that order, spend one operation at a time, as long as they are granted. How many each got.
std::map<Client, int64_t> SpendInTurn(FrameCapShares& shares, int64_t total,
                                      const std::vector<std::pair<Client, int64_t>>& demands) {
  shares.Reset({total, total});
  for (const auto& [client, operations] : demands)
    shares.AddDemand(client, {operations, operations});
  shares.Divide();
  std::map<Client, int64_t> granted;
  for (const auto& [client, operations] : demands) {
    for (int64_t i = 0; i < operations; ++i) granted[client] += shares.Spend(client, {1, 1});
  }
  return granted;
}

TEST(FrameCapSharesTest, EachClientGetsItsFairShareWhoeverSpendsFirst) {
  const struct {
    const char* name;
    int64_t total;
    std::vector<std::pair<Client, int64_t>> demands;
    std::map<Client, int64_t> granted;
  } kCases[] = {
      {"three greedy clients first, one small last",
       32,
       {{1, 12}, {2, 12}, {3, 12}, {4, 1}},
       {{1, 11}, {2, 10}, {3, 10}, {4, 1}}},
      {"what a small client leaves goes to the others", 32, {{1, 100}, {2, 5}}, {{1, 27}, {2, 5}}},
      {"the browser first, however late it asks",
       32,
       {{1, 40}, {2, 40}, {kBrowser, 20}},
       {{1, 6}, {2, 6}, {kBrowser, 20}}},
      {"the browser alone may take the frame", 8, {{1, 4}, {kBrowser, 20}}, {{1, 0}, {kBrowser, 8}}},
      {"more clients than operations: the ids decide, not the order", 2, {{3, 1}, {2, 1}, {1, 1}},
       {{1, 1}, {2, 1}, {3, 0}}},
  };
  FrameCapShares shares;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpendInTurn(shares, c.total, c.demands), c.granted);
  }
}

// Clients outnumbering the operations still divide them: the smallest demand is met whether it
// is spent first or last, and nothing is left to whoever spends first.
TEST(FrameCapSharesTest, TheSmallestDemandIsMetWhenClientsOutnumberTheCap) {
  for (const bool small_first : {true, false}) {
    SCOPED_TRACE(small_first);
    std::vector<std::pair<Client, int64_t>> demands;
    if (small_first) demands.emplace_back(100, 1);
    for (uint32_t client = 1; client <= 40; ++client) demands.emplace_back(client, 2);
    if (!small_first) demands.emplace_back(100, 1);
    FrameCapShares shares;
    std::map<Client, int64_t> granted = SpendInTurn(shares, 32, demands);
    EXPECT_EQ(granted[100], 1);
    int64_t total = 0;
    for (const auto& [client, operations] : granted) {
      EXPECT_LE(operations, 1);
      total += operations;
    }
    EXPECT_EQ(total, 32);
  }
}

TEST(FrameCapSharesTest, ARefusedSpendTakesNothingAndSpentCountsWhatWasTaken) {
  FrameCapShares shares;
  shares.Reset({4, 100});
  shares.AddDemand(1, {2, 50});
  shares.AddDemand(2, {2, 50});
  shares.Divide();
  // Enough operations, too many pixels: nothing is taken.
  EXPECT_FALSE(shares.Spend(1, {1, 51}));
  EXPECT_EQ(shares.spent().operations, 0);
  EXPECT_TRUE(shares.Spend(1, {1, 50}));
  // Client 2's share stays whole.
  EXPECT_FALSE(shares.Spend(1, {1, 1}));
  EXPECT_TRUE(shares.Spend(2, {2, 50}));
  // A client that asked for nothing gets only what no share holds: here, nothing.
  EXPECT_FALSE(shares.Spend(3, {1, 0}));
  EXPECT_EQ(shares.spent().operations, 3);
  EXPECT_EQ(shares.spent().pixels, 100);

  // A new frame forgets the last one's shares.
  shares.Reset({4, 100});
  shares.Divide();
  EXPECT_TRUE(shares.Spend(3, {4, 100}));
}

}  // namespace
}  // namespace loom
