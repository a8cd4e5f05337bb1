#include "loom/service/display/aggregation/client_time_scales.h"

#include <span>
#include <vector>

#include "gtest/gtest.h"

namespace loom {
namespace {

constexpr int64_t kOne = ClientTimeScales::kOne;
// Priced amounts well above what is too little to compare.
constexpr int64_t kPriced = 1'000'000;

struct ScaleCase {
  const char* what;
  // Nanoseconds a priced unit of the client took, and of the others.
  double rate;
  double others_rate;
  int64_t priced;
  int64_t expected_scale;
};

TEST(ClientTimeScalesTest, AClientIsChargedTheTimeItsUnitsTakeBeyondWhatIsTolerated) {
  const ScaleCase cases[] = {
      {"as the price says", 1.0, 1.0, kPriced, kOne},
      {"a slow machine, within the tolerance", 3.9, 1.0, kPriced, kOne},
      // 40 ms a drawing: the 32 ns a unit past the tolerance and the allowance all count.
      {"a shape the price does not foresee", 40.0, 1.0, kPriced, 33 * kOne},
      {"a little beyond the tolerance, within the allowance", 5.0, 1.0, kPriced, kOne + kOne / 4},
      // About 5 ms a drawing: as many times its price as its unit takes longer than tolerated.
      {"a small client's fixed costs, within the allowance", 20.0, 1.0, int64_t{1} << 18, 5 * kOne},
      {"a slow build slows everyone alike", 20.0, 20.0, kPriced, kOne},
      {"within three times the typical client of a slow build", 55.0, 20.0, kPriced, kOne},
      {"ten times beyond that, in the build's units", 600.0, 20.0, kPriced, 28 * kOne},
      {"faster than the price: the price", 0.1, 1.0, kPriced, kOne},
      {"beyond the most", 1000.0, 1.0, kPriced, ClientTimeScales::kMostScale},
      {"too little drawn to tell", 100.0, 1.0, ClientTimeScales::kLeastCompared / 8, kOne},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    ClientTimeScales scales;
    const auto others = static_cast<int64_t>(c.others_rate * kPriced);
    const std::vector<ClientDrawTime> times = {
        {std::nullopt, others, kPriced},
        {7, others, kPriced},
        {9, static_cast<int64_t>(c.rate * c.priced), c.priced},
    };
    for (size_t drawing = 0; drawing < ClientTimeScales::kSteadyDrawings; ++drawing)
      scales.Report(times);
    EXPECT_EQ(scales.ScaleOf(9), c.expected_scale);
    EXPECT_EQ(scales.Charge(9, 1600), 1600 * c.expected_scale / kOne);
    EXPECT_EQ(scales.ScaleOf(7), kOne);
    // Never measured: charged its price.
    EXPECT_EQ(scales.Charge(11, 1000), 1000);
  }
}

// A client's claim adds up the charges of its surfaces and its extra instances one at a time,
// and what it drew is charged as a whole: the whole is never charged more than its pieces, or a
// client drawn exactly as it claimed would end beyond its share and pay a pass of its own.
TEST(ClientTimeScalesTest, TheWholeIsNeverChargedMoreThanItsPieces) {
  ClientTimeScales scales;
  // A little beyond the tolerance: a scale of a fraction.
  const std::vector<ClientDrawTime> times = {{std::nullopt, kPriced, kPriced},
                                             {9, 5 * kPriced, kPriced}};
  for (size_t drawing = 0; drawing < ClientTimeScales::kSteadyDrawings; ++drawing)
    scales.Report(times);
  const int64_t scale = scales.ScaleOf(9);
  ASSERT_NE(scale % kOne, 0);
  for (int64_t a = 0; a < 2 * kOne; ++a) {
    for (int64_t b = 0; b < 2 * kOne; ++b)
      EXPECT_LE(scales.Charge(9, a + b), scales.Charge(9, a) + scales.Charge(9, b))
          << a << "+" << b;
    EXPECT_GE(scales.Charge(9, a) * kOne, a * scale) << a;
  }
}

// Drawing done at the swap or on another thread is told with the next frame, in which the client
// may be held and price nothing: it adds to what the client drew, undecayed.
TEST(ClientTimeScalesTest, DrawingToldLateAddsToWhatTheClientDrewBefore) {
  ClientTimeScales scales;
  const std::vector<ClientDrawTime> issued = {{std::nullopt, kPriced, kPriced},
                                              {9, 8 * kPriced, kPriced}};
  const std::vector<ClientDrawTime> told_late = {{std::nullopt, kPriced, kPriced},
                                                 {9, 32 * kPriced, 0}};
  scales.Report(issued);
  EXPECT_EQ(scales.ScaleOf(9), 2 * kOne);
  scales.Report(told_late);
  EXPECT_EQ(scales.ScaleOf(9), 10 * kOne);
}

// Held between its drawings, a client shows its last one, which costs little: those frames are
// part of the drawing before, not drawings of their own that would hide how slow each is.
TEST(ClientTimeScalesTest, FramesInWhichAClientIsHeldJoinItsLastDrawing) {
  const std::vector<ClientDrawTime> drawn = {{std::nullopt, kPriced, kPriced},
                                             {9, 40 * kPriced, kPriced}};
  const std::vector<ClientDrawTime> shown = {{std::nullopt, kPriced, kPriced},
                                             {9, kPriced / 100, kPriced / 100}};
  const uint32_t held[] = {9};
  for (const bool told_held : {false, true}) {
    SCOPED_TRACE(told_held);
    ClientTimeScales scales;
    for (size_t drawing = 0; drawing < ClientTimeScales::kSteadyDrawings; ++drawing) {
      scales.Report(drawn);
      for (int frame = 0; frame < 3; ++frame)
        scales.Report(shown,
                      told_held ? std::span<const uint32_t>(held) : std::span<const uint32_t>());
    }
    if (told_held) {
      EXPECT_GE(scales.ScaleOf(9), 32 * kOne);
    } else {
      EXPECT_LT(scales.ScaleOf(9), 16 * kOne);
    }
  }
}

TEST(ClientTimeScalesTest, WhatAClientDrewLastCountsAndAGoneClientIsForgotten) {
  ClientTimeScales scales;
  const std::vector<ClientDrawTime> slow = {{std::nullopt, kPriced, kPriced},
                                            {9, 40 * kPriced, kPriced}};
  const std::vector<ClientDrawTime> mended = {{std::nullopt, kPriced, kPriced},
                                              {9, kPriced, kPriced}};
  const std::vector<ClientDrawTime> gone = {{std::nullopt, kPriced, kPriced}};
  // A frame the output did not draw tells nothing.
  scales.Report({});
  EXPECT_EQ(scales.ScaleOf(9), kOne);
  // One slow drawing, the first or one preempted, is charged as many times over as it is slower.
  scales.Report(slow);
  EXPECT_EQ(scales.ScaleOf(9), 10 * kOne);
  // Held, it draws nothing: its rate stands.
  for (int frame = 0; frame < 100; ++frame) scales.Report(gone);
  EXPECT_EQ(scales.ScaleOf(9), 10 * kOne);
  // One cheap drawing does not undo a slow run at once; a few do.
  scales.Report(mended);
  EXPECT_GT(scales.ScaleOf(9), 2 * kOne);
  for (int frame = 0; frame < 30; ++frame) scales.Report(mended);
  EXPECT_EQ(scales.ScaleOf(9), kOne);
  scales.Report(slow);
  EXPECT_GT(scales.ScaleOf(9), kOne);
  EXPECT_LT(scales.ScaleOf(9), 10 * kOne);
  // Slow in each of its last drawings, it is charged all its time past the allowance.
  for (size_t drawing = 1; drawing < ClientTimeScales::kSteadyDrawings; ++drawing)
    scales.Report(slow);
  EXPECT_GE(scales.ScaleOf(9), 33 * kOne);
  for (uint64_t frame = 0; frame <= ClientTimeScales::kForgottenAfterFrames; ++frame)
    scales.Report(gone);
  EXPECT_EQ(scales.ScaleOf(9), kOne);
  EXPECT_EQ(scales.measured_count_for_testing(), 1u);
}

}  // namespace
}  // namespace loom
