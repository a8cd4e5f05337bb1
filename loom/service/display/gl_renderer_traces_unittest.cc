/*
 * Checks that GPU timer queries come out as trace events, one drawn frame per presentation. The
 * fixture turns on timer queries and records the trace category; the test draws two frames, sets
 * the result that the queries report and calls AddCompositeTimeTraces for each frame. Events are
 * cleared between those calls, so each check sees one presentation alone.
 */
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/trace_event/trace_event.h"
#include "testing/display/gl_renderer_test_fixture.h"

namespace loom {
namespace {

using base::test::ScopedTraceRecorder;

constexpr GLenum kTimeElapsed = 0x88BF;

class GLRendererTracesTest : public GLRendererTest {
 protected:
  void SetUp() override {
    // Set before MakeRenderer, so that the renderer is made on a context that already offers timer
    // queries.
    context_->test_capabilities().timer_queries = true;
    MakeRenderer();
    renderer_->draw_quads = true;
  }

  // The timer queries begun so far.
  size_t TimerQueries() const {
    size_t count = 0;
    for (const auto& call : CallsAmong({"BeginQueryEXT"})) count += call.args[0] == kTimeElapsed;
    return count;
  }

  // A member, so it is already recording when SetUp makes the renderer.
  ScopedTraceRecorder recorder_{{TRACE_DISABLED_BY_DEFAULT("loom.gpu_composite_time")}};
};

TEST_F(GLRendererTracesTest, EachPresentationTracesOneFramesGPUTime) {
  DrawFrame();
  const size_t steps = TimerQueries();
  ASSERT_GE(steps, 1u);
  DrawFrame();
  // The count runs over both frames, so this means the second frame took as many steps as the
  // first.
  ASSERT_EQ(TimerQueries(), 2 * steps);

  // Every step took 3 ms on the GPU.
  gl().SetQueryResult(3'000'000, true);
  const base::TimeTicks ready = base::TimeTicks() + base::Seconds(100);
  renderer_->AddCompositeTimeTraces(ready);
  std::vector<ScopedTraceRecorder::Event> events = recorder_.FindEvents("Composite Time");
  ASSERT_EQ(events.size(), steps + 2);
  // Worked back from the ready time: with 2 steps the frame starts 6 ms earlier, at 99.994 s.
  const base::TimeTicks start = ready - base::Milliseconds(3) * static_cast<int>(steps);
  EXPECT_EQ(events.front().phase, TRACE_EVENT_PHASE_ASYNC_BEGIN);
  EXPECT_EQ(events.front().timestamp, start);
  EXPECT_EQ(events.back().phase, TRACE_EVENT_PHASE_ASYNC_END);
  EXPECT_EQ(events.back().timestamp, ready);
  // The id is the frame's milliseconds times its steps.
  EXPECT_EQ(events.front().id, events.back().id);
  // Event 0 is the begin, so step 1 starts at `start` and step 2 starts 3 ms later.
  for (size_t i = 1; i <= steps; ++i) {
    EXPECT_EQ(events[i].phase, TRACE_EVENT_PHASE_ASYNC_STEP_INTO);
    EXPECT_EQ(events[i].timestamp, start + base::Milliseconds(3) * static_cast<int>(i - 1));
    EXPECT_TRUE(ScopedTraceRecorder::GetStringArg(events[i], "step").has_value());
  }
  const auto deletes = CallsAmong({"DeleteQueriesEXT"});
  ASSERT_FALSE(deletes.empty());
  EXPECT_EQ(deletes.back().args[0], static_cast<double>(steps));

  // The second frame's steps took no time: no step, the frame begins when it was ready.
  recorder_.Clear();
  gl().SetQueryResult(0, true);
  renderer_->AddCompositeTimeTraces(ready + base::Seconds(1));
  events = recorder_.FindEvents("Composite Time");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].timestamp, ready + base::Seconds(1));
  EXPECT_EQ(events[0].id, events[1].id);

  // No frame is left: nothing to trace.
  recorder_.Clear();
  renderer_->AddCompositeTimeTraces(ready + base::Seconds(2));
  EXPECT_TRUE(recorder_.FindEvents("Composite Time").empty());
}

}  // namespace
}  // namespace loom
