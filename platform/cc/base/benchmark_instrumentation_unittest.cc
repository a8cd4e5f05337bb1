/*
 * Checks that the event is recorded while its category is enabled and not before, and that its
 * name and category equal the header's constants.
 */
#include "platform/cc/base/benchmark_instrumentation.h"

#include "gtest/gtest.h"
#include "platform/base/trace_event/trace_recorder.h"

namespace cc {
namespace {

TEST(BenchmarkInstrumentationTest, RecordsAnInstantEventWhileTheCategoryIsOn) {
  auto* recorder = base::trace_event::TraceRecorder::GetInstance();
  // The recorder comes from GetInstance, so events left by earlier code could break the empty
  // check below.
  recorder->Clear();
  benchmark_instrumentation::IssueDisplayRenderingStatsEvent();
  EXPECT_TRUE(recorder->TakeEvents().empty());

  recorder->Enable({benchmark_instrumentation::kCategory});
  benchmark_instrumentation::IssueDisplayRenderingStatsEvent();
  recorder->Disable();
  auto events = recorder->TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, benchmark_instrumentation::kDisplayRenderingStats);
  EXPECT_EQ(events[0].category_group, benchmark_instrumentation::kCategory);
}

}  // namespace
}  // namespace cc
