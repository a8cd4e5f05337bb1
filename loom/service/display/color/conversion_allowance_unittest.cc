#include "loom/service/display/color/conversion_allowance.h"

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"

namespace loom {
namespace {

using Source = ConversionAllowance::Source;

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
        if (allowance.Spend(client, Source::kInvented)) {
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

// A page's named spaces are not rationed per client: only the frame's bound holds them back.
TEST(ConversionAllowanceTest, AClientHasAsManyNamedConversionsAsTheFramesBoundLets) {
  constexpr uint32_t kClient = 7;
  ConversionAllowance allowance;
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    allowance.NextFrame();
    int64_t made = 0;
    for (int ask = 0; ask < 2 * ConversionAllowance::kMostPerFrame; ++ask)
      made += allowance.Spend(kClient, Source::kNamed) ? 1 : 0;
    EXPECT_EQ(made, ConversionAllowance::kMostPerFrame);
  }
  // Nor do they spend its allowance of invented ones.
  allowance.NextFrame();
  int64_t invented = 0;
  for (int ask = 0; ask < 2 * ConversionAllowance::kMostAtOnce; ++ask)
    invented += allowance.Spend(kClient, Source::kInvented) ? 1 : 0;
  EXPECT_EQ(invented, ConversionAllowance::kMostAtOnce);
}

// Beside a thousand clients each inventing a colour space every frame, a client asking for a
// conversion from a named space has it within a frame of asking: whether the others started
// with it or long before (with hundreds of them waiting ahead in turn), and whether they draw
// before or after it.
TEST(ConversionAllowanceTest, AnHonestConversionWaitsAFrameWhateverOthersInvent) {
  constexpr uint32_t kInventors = 1000;
  constexpr uint32_t kHonest = kInventors + 1;
  struct Case {
    const char* name;
    int asks_from_frame;
    bool draws_first;
  };
  const Case kCases[] = {
      {"from the first frame, drawn last", 1, false},
      {"from the first frame, drawn first", 1, true},
      {"long after, drawn last", 40, false},
      {"long after, drawn first", 40, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ConversionAllowance allowance;
    int served_at = 0;
    for (int frame = 1; served_at == 0 && frame <= c.asks_from_frame + 16; ++frame) {
      allowance.NextFrame();
      // It asks in every frame until it is served, as the display draws again meanwhile.
      const bool asks = frame >= c.asks_from_frame;
      if (asks && c.draws_first && allowance.Spend(kHonest, Source::kNamed)) served_at = frame;
      int64_t made = served_at == frame ? 1 : 0;
      for (uint32_t client = 1; client <= kInventors; ++client)
        made += allowance.Spend(client, Source::kInvented) ? 1 : 0;
      if (asks && !c.draws_first && allowance.Spend(kHonest, Source::kNamed)) {
        served_at = frame;
        ++made;
      }
      ASSERT_LE(made, ConversionAllowance::kMostPerFrame) << "frame " << frame;
    }
    ASSERT_GT(served_at, 0);
    EXPECT_LE(served_at - c.asks_from_frame, 1);
  }
}

}  // namespace
}  // namespace loom
