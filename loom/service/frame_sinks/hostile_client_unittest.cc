// A hostile client beside a well-behaved one, against the running service: whatever the hostile
// one sends or leaves unanswered, the good client's frames keep being drawn and the process lives.
// Each case is a test of its own on each output; bench/hostile_client_benchmark prints the
// figures of longer runs at full size.

#include <cctype>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/aggregation/client_time_scales.h"
#include "loom/service/display/gl/gl_renderer_program_cache.h"
#include "platform/gfx/color_conversion_sk_filter_cache.h"
#include "testing/frame_sinks/hostile_cases.h"

namespace loom {
namespace {

using Output = HostileClientPipeline::Output;

// Enough frames that a client holding the display for good shows, few enough that a row runs in
// seconds on a loaded machine.
constexpr int kGoodFrames = 10;

struct HostileParam {
  Output output;
  const HostileCase* c;
};

std::vector<HostileParam> ParamsFor(Output output) {
  std::vector<HostileParam> params;
  for (const HostileCase& c : HostileCases()) params.push_back({output, &c});
  if (output != Output::kSoftware) {
    for (const HostileCase& c : GpuHostileCases()) params.push_back({output, &c});
  }
  return params;
}

// The case's words, as a test name can hold them.
std::string NameOf(const testing::TestParamInfo<HostileParam>& info) {
  std::string name;
  for (const char* c = info.param.c->what; *c; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) {
      name += *c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  return name;
}

class HostileClientTest : public testing::TestWithParam<HostileParam> {};

TEST_P(HostileClientTest, TheGoodClientKeepsBeingDrawnWithTheFrameRateLimitOff) {
  const HostileCase& c = *GetParam().c;
  const Output output = GetParam().output;
  const HostileRun run =
      RunBesideTheGoodClient(c, output, HostileClientPipeline::kClientSize, kGoodFrames,
                             /*hostile_frames=*/0);
  ASSERT_EQ(run.failure, "") << "waited in vain for " << run.failure;
  if (c.held_back) {
    EXPECT_LE(2 * run.hostile_begin_frames, run.good_frames);
  }
  // Drawing it takes the software output far longer a unit than the rest: the display measured
  // that and charges it the time. The GPU outputs' wall clocks on a busy machine tell it less
  // clearly beside content this small.
  if (c.mispriced && output == Output::kSoftware) {
    EXPECT_GT(run.hostile_time_scale, ClientTimeScales::kOne);
  }
  if (c.most_taken_per_good_frame > 0) {
    EXPECT_LE(run.hostile_frames_taken, c.most_taken_per_good_frame * run.good_frames);
  }
  // Acknowledgements and returns keep coming, if behind the presentations of a loaded display.
  EXPECT_GT(run.good_frames_acknowledged, 0);
  if (output != Output::kSoftware) {
    // Each frame lends a new resource, so the one before goes back.
    EXPECT_GT(run.good_resources_returned, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Software, HostileClientTest,
                         testing::ValuesIn(ParamsFor(Output::kSoftware)), NameOf);
INSTANTIATE_TEST_SUITE_P(GL, HostileClientTest, testing::ValuesIn(ParamsFor(Output::kGL)), NameOf);
INSTANTIATE_TEST_SUITE_P(Skia, HostileClientTest, testing::ValuesIn(ParamsFor(Output::kSkia)),
                         NameOf);

std::vector<HostileParam> NewConversionParamsFor(Output output) {
  std::vector<HostileParam> params;
  for (const HostileCase& c : HostileCases()) {
    if (c.names_new_conversions) params.push_back({output, &c});
  }
  return params;
}

// Clients that name conversions the display never made leave it with as much as it kept before:
// only the conversions used last stay, and the programs made for them.
class HostileConversionsTest : public testing::TestWithParam<HostileParam> {};

TEST_P(HostileConversionsTest, TheColorCachesStayBoundedOverAThousandFrames) {
  const HostileRun run = RunBesideTheGoodClient(*GetParam().c, GetParam().output,
                                                HostileClientPipeline::kClientSize, kGoodFrames,
                                                /*hostile_frames=*/1000);
  ASSERT_EQ(run.failure, "") << "waited in vain for " << run.failure;
  EXPECT_GE(run.hostile_frames_taken, 1000);
  EXPECT_GT(run.good_frames_acknowledged, 0);
  const HostileClientPipeline::ColorCaches& start = run.color_caches_at_start;
  const HostileClientPipeline::ColorCaches& end = run.color_caches_at_end;
  EXPECT_LE(end.transforms, ProgramCache::kMostColorTransforms);
  // Each of its quads draws with one program kind: at most one program a transform.
  EXPECT_LE(end.programs, start.programs + ProgramCache::kMostColorTransforms);
  EXPECT_LE(end.filters, gfx::ColorConversionSkFilterCache::kMostFilters);
}

INSTANTIATE_TEST_SUITE_P(Software, HostileConversionsTest,
                         testing::ValuesIn(NewConversionParamsFor(Output::kSoftware)), NameOf);
INSTANTIATE_TEST_SUITE_P(GL, HostileConversionsTest,
                         testing::ValuesIn(NewConversionParamsFor(Output::kGL)), NameOf);
INSTANTIATE_TEST_SUITE_P(Skia, HostileConversionsTest,
                         testing::ValuesIn(NewConversionParamsFor(Output::kSkia)), NameOf);

}  // namespace
}  // namespace loom
