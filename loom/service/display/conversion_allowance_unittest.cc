#include "loom/service/display/conversion_allowance.h"

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"

namespace loom {
namespace {

// Many clients, each asking for a new conversion with every quad of every frame, always in the
// same order, so that the first ones would take everything if they could.
TEST(ConversionAllowanceTest, ManyClientsAreBoundedTogetherAndEachIsServed) {
  constexpr uint32_t kClients = 100;
  constexpr int kQuadsPerClient = 3;
  ConversionAllowance allowance;
  std::vector<int> served(kClients + 1, 0);
  int frames_until_all_served = 0;
  for (int frame = 1; frame <= 64; ++frame) {
    allowance.NextFrame();
    int64_t this_frame = 0;
    for (uint32_t client = 1; client <= kClients; ++client) {
      for (int quad = 0; quad < kQuadsPerClient; ++quad) {
        if (allowance.Spend(client)) {
          ++this_frame;
          ++served[client];
        }
      }
    }
    EXPECT_LE(this_frame, ConversionAllowance::kMostPerFrame) << "frame " << frame;
    bool all = true;
    for (uint32_t client = 1; client <= kClients; ++client) all = all && served[client] > 0;
    if (all && frames_until_all_served == 0) frames_until_all_served = frame;
  }
  // The refused take turns, one conversion each, so the last is served within a frame or two of
  // kClients / kMostPerFrame.
  ASSERT_GT(frames_until_all_served, 0);
  EXPECT_LE(frames_until_all_served, kClients / ConversionAllowance::kMostPerFrame + 2);
}

}  // namespace
}  // namespace loom
