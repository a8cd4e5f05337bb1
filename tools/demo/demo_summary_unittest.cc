#include "tools/demo/demo_summary.h"

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace loom::demo {
namespace {

constexpr char kNotCounted[] = "resources not returned once:   not counted, the run was cut off";

// Lost and twice-returned resources count only in a run that finished; a cut-off one says so.
TEST(DemoSummaryTest, OnlyAFinishedRunCountsResourcesNotReturned) {
  const struct {
    const char* name;
    bool completed;
    std::vector<std::pair<int, int>> missing_and_twice;
    const char* resources;
    const char* cut_off;
  } kCases[] = {
      {"finished", true, {{0, 0}, {0, 0}}, "resources not returned once:   0", ""},
      {"finished with faults", true, {{1, 0}, {2, 3}}, "resources not returned once:   6", ""},
      {"cut off", false, {{1, 0}, {0, 0}}, kNotCounted,
       "the run was cut off: no client had an answer from the service for 20 s"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    DemoReport report;
    report.completed = test.completed;
    for (auto [missing, twice] : test.missing_and_twice) {
      report.clients.emplace_back();
      report.clients.back().resources_missing = missing;
      report.clients.back().resources_returned_twice = twice;
    }
    EXPECT_EQ(ResourcesLine(report), test.resources);
    EXPECT_EQ(CutOffMessage(report, base::Seconds(20)), test.cut_off);
  }
}

// A run without patience is cut off at its first wait, with frames and resources in flight: it
// still ends, and its summary says it was cut off.
TEST(DemoSummaryTest, ARunCutOffMidwayEndsAndSaysSo) {
  DemoOptions options;
  options.display_size = gfx::Size(240, 160);
  options.clients = 2;
  options.frames = 60;
  options.patience = base::TimeDelta();
  const DemoReport report = RunDemo(options);
  EXPECT_FALSE(report.completed);
  EXPECT_EQ(ResourcesLine(report), kNotCounted);
  EXPECT_EQ(CutOffMessage(report, options.patience),
            "the run was cut off: no client had an answer from the service for 0 s");
}

// The first line names what draws the display: for the Skia output, the back end the GPU service
// took, GL where it refused the one asked for.
TEST(DemoSummaryTest, TheDisplayLineNamesWhatDraws) {
  const struct {
    DemoOutput output;
    gpu::GrContextType asked;
    gpu::GrContextType drawn_with;
    const char* line;
  } kCases[] = {
      {DemoOutput::kSoftware, gpu::GrContextType::kGL, gpu::GrContextType::kGL,
       "loom demo: 640x480 software display, 3 clients, 7 frames each"},
      {DemoOutput::kGL, gpu::GrContextType::kGL, gpu::GrContextType::kGL,
       "loom demo: 640x480 gl display, 3 clients, 7 frames each"},
      {DemoOutput::kSkia, gpu::GrContextType::kVulkan, gpu::GrContextType::kVulkan,
       "loom demo: 640x480 skia (vulkan) display, 3 clients, 7 frames each"},
      {DemoOutput::kSkia, gpu::GrContextType::kDawn, gpu::GrContextType::kGL,
       "loom demo: 640x480 skia (gl) display, 3 clients, 7 frames each"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.line);
    DemoOptions options;
    options.output = test.output;
    options.skia_backend = test.asked;
    options.clients = 3;
    options.frames = 7;
    EXPECT_EQ(DisplayLine(options, test.drawn_with), test.line);
  }
}

}  // namespace
}  // namespace loom::demo
