#include "loom/service/display/aggregation/client_time_scales.h"

#include <vector>

#include "gtest/gtest.h"

namespace loom {
namespace {

constexpr int64_t kOne = ClientTimeScales::kOne;
// Priced amounts well above what is too little to compare.
constexpr int64_t kPriced = 1'000'000;

struct ScaleCase {
  const char* what;
  // Nanoseconds a priced unit of the client took, and of everything else.
  double client_rate;
  double others_rate;
  int64_t client_priced;
  int64_t expected_scale;
};

TEST(ClientTimeScalesTest, AClientIsChargedWhatItsUnitTakesBeyondTheRest) {
  const ScaleCase cases[] = {
      {"as dear as the rest", 1.0, 1.0, kPriced, kOne},
      {"a slow machine slows everyone alike", 20.0, 20.0, kPriced, kOne},
      {"a little dearer is within the price", 1.5, 1.0, kPriced, kOne},
      {"ten times dearer", 10.0, 1.0, kPriced, 10 * kOne},
      {"cheaper is not credited", 0.1, 1.0, kPriced, kOne},
      {"beyond the most", 1000.0, 1.0, kPriced, ClientTimeScales::kMostScale},
      {"too little drawn to tell", 100.0, 1.0, ClientTimeScales::kLeastCompared / 2, kOne},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    ClientTimeScales scales;
    const std::vector<ClientDrawTime> times = {
        {std::nullopt, static_cast<int64_t>(c.others_rate * kPriced), kPriced},
        {7, static_cast<int64_t>(c.others_rate * kPriced), kPriced},
        {9, static_cast<int64_t>(c.client_rate * c.client_priced), c.client_priced},
    };
    scales.Report(times);
    EXPECT_EQ(scales.ScaleOf(9), c.expected_scale);
    EXPECT_EQ(scales.Charge(9, 1000), 1000 * c.expected_scale / kOne);
    EXPECT_EQ(scales.ScaleOf(7), kOne);
    // Never measured: charged its price.
    EXPECT_EQ(scales.Charge(11, 1000), 1000);
  }
}

TEST(ClientTimeScalesTest, WhatAClientDrewLatelyCountsAndAGoneClientIsForgotten) {
  ClientTimeScales scales;
  const std::vector<ClientDrawTime> slow = {{std::nullopt, kPriced, kPriced},
                                            {9, 10 * kPriced, kPriced}};
  const std::vector<ClientDrawTime> mended = {{std::nullopt, kPriced, kPriced},
                                              {9, kPriced, kPriced}};
  const std::vector<ClientDrawTime> gone = {{std::nullopt, kPriced, kPriced}};
  // A frame the output did not draw tells nothing.
  scales.Report({});
  EXPECT_EQ(scales.ScaleOf(9), kOne);
  scales.Report(slow);
  EXPECT_EQ(scales.ScaleOf(9), 10 * kOne);
  // One cheap frame does not undo a slow run at once; a few do.
  scales.Report(mended);
  EXPECT_GT(scales.ScaleOf(9), 2 * kOne);
  for (int frame = 0; frame < 30; ++frame) scales.Report(mended);
  EXPECT_EQ(scales.ScaleOf(9), kOne);
  scales.Report(slow);
  EXPECT_GT(scales.ScaleOf(9), kOne);
  for (int frame = 0; frame < 400; ++frame) scales.Report(gone);
  EXPECT_EQ(scales.ScaleOf(9), kOne);
  EXPECT_EQ(scales.measured_count_for_testing(), 1u);
}

}  // namespace
}  // namespace loom
