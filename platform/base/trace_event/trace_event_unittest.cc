/*
 * Unit tests for the trace macros and the recorder behind them. Most tests open a
 * ScopedTraceRecorder with a list of categories, fire macros, then read back the recorded events
 * and compare phase, ids, flags, arguments and times. The recorder is a single shared instance, so
 * categories are switched on per scope, and the fixture swaps in a hand-driven clock for the
 * length of a test. Time moves forward when a test advances that clock, which lets durations be
 * compared exactly.
 */
#include "platform/base/trace_event/trace_event.h"

#include <memory>
#include <string>
#include <thread>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/time/tick_clock.h"

namespace base::trace_event {
namespace {

using test::ScopedTraceRecorder;

// Clock that stands still until told to move. Two events recorded without an Advance between them
// share one timestamp, so a zero duration is an exact expectation.
class ManualClock : public TickClock {
 public:
  TimeTicks NowTicks() const override { return now_; }
  void Advance(TimeDelta delta) { now_ += delta; }

 private:
  // Starting at five seconds rather than zero lets a recorded time be told apart from a
  // default-constructed TimeTicks.
  TimeTicks now_ = TimeTicks() + Seconds(5);
};

class TraceEventTest : public testing::Test {
 protected:
  // The recorder is handed a raw pointer to the member clock. The member is built before this body
  // runs, and the destructor body resets the pointer before the member is destroyed, so the shared
  // recorder is not left pointing at a dead clock.
  TraceEventTest() { TraceRecorder::GetInstance()->SetTickClockForTesting(&clock_); }
  ~TraceEventTest() override { TraceRecorder::GetInstance()->SetTickClockForTesting(nullptr); }

  ManualClock clock_;
};

TEST_F(TraceEventTest, NothingIsRecordedOrEvaluatedWhileCategoriesAreOff) {
  int evaluations = 0;
  {
    // Tracing is active here, but for a different category, so the macros below are rejected by
    // category and not because tracing is off.
    ScopedTraceRecorder recorder({"gpu"});
    // The increment is a probe: a macro whose category is off must not evaluate its arguments, so
    // the counter has to be zero at the end. Callers may therefore pass costly expressions, but
    // not ones whose side effects they need.
    TRACE_EVENT1("loom", "Display::DrawAndSwap", "n", ++evaluations);
    TRACE_EVENT_INSTANT1("loom", "Damage not visible.", TRACE_EVENT_SCOPE_THREAD, "n",
                         ++evaluations);
    TRACE_COUNTER1(TRACE_DISABLED_BY_DEFAULT("loom.triangles"), "Triangles Drawn", ++evaluations);
    EXPECT_TRUE(recorder.events().empty());
  }
  // The recorder's scope has ended, so even the category that was on a moment ago must record
  // nothing.
  TRACE_EVENT_INSTANT0("gpu", "AfterDisable", TRACE_EVENT_SCOPE_GLOBAL);
  EXPECT_TRUE(TraceRecorder::GetInstance()->events().empty());
  EXPECT_FALSE(internal::g_tracing_active.load());
  EXPECT_EQ(evaluations, 0);
}

TEST_F(TraceEventTest, CategoryGroupsAndDisabledByDefault) {
  // A comma-separated group is on when at least one of its categories is on. The wildcard covers
  // ordinary categories but not those with the disabled-by-default prefix, which must be enabled
  // by their full name; enabling plain loom does not enable them either.
  struct Case {
    std::vector<std::string> enabled;
    const char* group;
    bool expected;
  };
  const Case kCases[] = {
      {{"loom"}, "loom,benchmark", true},
      {{"benchmark"}, "loom,benchmark", true},
      {{"gpu"}, "loom,benchmark", false},
      {{"*"}, "gpu.capture", true},
      {{"*"}, "disabled-by-default-loom.quads", false},
      {{"disabled-by-default-loom.quads"}, "disabled-by-default-loom.quads", true},
      {{"loom"}, "disabled-by-default-loom.quads", false},
  };
  for (const Case& c : kCases) {
    // Built anew for each case, so the categories of one row do not carry over to the next.
    ScopedTraceRecorder recorder(c.enabled);
    EXPECT_EQ(TraceRecorder::GetInstance()->IsCategoryGroupEnabled(c.group), c.expected) << c.group;
  }
  EXPECT_STREQ(TRACE_DISABLED_BY_DEFAULT("loom.overdraw"), "disabled-by-default-loom.overdraw");
}

TEST_F(TraceEventTest, EnabledQueryFollowsTheRecorder) {
  // Starts as true so that the first query has to write false; a macro that left the variable
  // alone would fail.
  bool enabled = true;
  auto query = [&] { TRACE_EVENT_CATEGORY_GROUP_ENABLED("benchmark,latencyInfo,rail", &enabled); };
  query();
  EXPECT_FALSE(enabled);
  {
    ScopedTraceRecorder recorder({"rail"});
    query();
    EXPECT_TRUE(enabled);
  }
  query();
  EXPECT_FALSE(enabled);
}

TEST_F(TraceEventTest, ScopedEventHasArgumentsAndDuration) {
  ScopedTraceRecorder recorder({"loom"});
  {
    TRACE_EVENT2("loom", "SkiaOutputSurfaceImpl::FlushGpuTasks", "sync_mode", 2, "label",
                 std::string("x"));
    // The outer scope opens at 5 s and the inner at 5.003 s. Both close with the clock still at
    // 5.003 s, giving durations of 3 ms and zero.
    clock_.Advance(Milliseconds(3));
    TRACE_EVENT("loom", "Inner", "flag", true, "ratio", 0.5, "count", 7u);
  }
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 2u);
  // The outer event comes first although it finishes last: its place in the list is taken when the
  // scope opens, and the duration is filled in when it closes.
  const auto& outer = events[0];
  EXPECT_EQ(outer.phase, TRACE_EVENT_PHASE_COMPLETE);
  EXPECT_EQ(outer.category_group, "loom");
  EXPECT_EQ(outer.name, "SkiaOutputSurfaceImpl::FlushGpuTasks");
  EXPECT_EQ(outer.timestamp, TimeTicks() + Seconds(5));
  EXPECT_EQ(outer.duration, Milliseconds(3));
  EXPECT_EQ(ScopedTraceRecorder::GetIntArg(outer, "sync_mode"), 2);
  EXPECT_EQ(ScopedTraceRecorder::GetStringArg(outer, "label"), "x");
  ASSERT_EQ(outer.args.size(), 2u);
  EXPECT_EQ(outer.args[0].name, "sync_mode");

  const auto& inner = events[1];
  EXPECT_EQ(inner.duration, TimeDelta());
  EXPECT_EQ(ScopedTraceRecorder::GetBoolArg(inner, "flag"), true);
  EXPECT_EQ(ScopedTraceRecorder::GetDoubleArg(inner, "ratio"), 0.5);
  EXPECT_EQ(ScopedTraceRecorder::GetIntArg(inner, "count"), 7);
  // The typed getters do not convert: asking for an integer where a double was stored yields
  // nullopt, not a truncated 0.
  EXPECT_EQ(ScopedTraceRecorder::GetIntArg(inner, "ratio"), std::nullopt);
}

TEST_F(TraceEventTest, InstantEventsCarryTheirScope) {
  ScopedTraceRecorder recorder({"gpu", "loom"});
  TRACE_EVENT_INSTANT0("gpu", "GrContext::freeGpuResources", TRACE_EVENT_SCOPE_THREAD);
  TRACE_EVENT_INSTANT1("loom", "ShouldNotSendBeginFrame", TRACE_EVENT_SCOPE_GLOBAL, "reason",
                       "StoppedNotifications");
  // One second lies before the fixture clock's five, so the expected timestamp can come only from
  // the caller.
  TRACE_EVENT_INSTANT_WITH_TIMESTAMP0("loom", "Display::FrameDisplayed", TRACE_EVENT_SCOPE_THREAD,
                                      TimeTicks() + Seconds(1));
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].phase, TRACE_EVENT_PHASE_INSTANT);
  EXPECT_TRUE(events[0].flags & TRACE_EVENT_SCOPE_THREAD);
  EXPECT_TRUE(events[1].flags & TRACE_EVENT_SCOPE_GLOBAL);
  EXPECT_EQ(ScopedTraceRecorder::GetStringArg(events[1], "reason"), "StoppedNotifications");
  EXPECT_EQ(events[2].timestamp, TimeTicks() + Seconds(1));
  EXPECT_TRUE(events[2].flags & TRACE_EVENT_FLAG_EXPLICIT_TIMESTAMP);
}

TEST_F(TraceEventTest, AsyncEventsCarryIdsStepsAndTimestamps) {
  // Both categories are needed, because the nestable begin is recorded under the
  // disabled-by-default one and its end under loom.
  ScopedTraceRecorder recorder({"loom", "disabled-by-default-loom.surface_lifetime"});
  // Only the address matters; it serves as the event id.
  int surface = 0;
  TRACE_EVENT_NESTABLE_ASYNC_BEGIN1(TRACE_DISABLED_BY_DEFAULT("loom.surface_lifetime"), "Surface",
                                    &surface, "surface_info", "SurfaceInfo(...)");
  TRACE_EVENT_NESTABLE_ASYNC_END_WITH_TIMESTAMP0("loom", "Surface", &surface,
                                                 TimeTicks() + Seconds(9));
  TRACE_EVENT_ASYNC_BEGIN0("loom", "Graphics.Pipeline.DrawAndSwap", TRACE_ID_LOCAL(17));
  // The step name is stored as an ordinary string argument called "step".
  TRACE_EVENT_ASYNC_STEP_INTO0("loom", "Graphics.Pipeline.DrawAndSwap", 17, "Draw");
  TRACE_EVENT_ASYNC_END1("loom", "Graphics.Pipeline.DrawAndSwap", 17, "status", "ok");

  auto events = recorder.events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].phase, TRACE_EVENT_PHASE_NESTABLE_ASYNC_BEGIN);
  EXPECT_EQ(events[0].id, reinterpret_cast<uintptr_t>(&surface));
  EXPECT_EQ(events[0].category_group, "disabled-by-default-loom.surface_lifetime");
  EXPECT_EQ(events[1].phase, TRACE_EVENT_PHASE_NESTABLE_ASYNC_END);
  EXPECT_EQ(events[1].timestamp, TimeTicks() + Seconds(9));
  EXPECT_TRUE(events[2].flags & TRACE_EVENT_FLAG_HAS_LOCAL_ID);
  EXPECT_EQ(events[3].phase, TRACE_EVENT_PHASE_ASYNC_STEP_INTO);
  EXPECT_EQ(ScopedTraceRecorder::GetStringArg(events[3], "step"), "Draw");
  EXPECT_EQ(events[4].phase, TRACE_EVENT_PHASE_ASYNC_END);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(events[i].id, 17u);
}

TEST_F(TraceEventTest, FlowEventsBindToGlobalIds) {
  ScopedTraceRecorder recorder({"loom,benchmark", "delegated_ink_trails"});
  {
    TRACE_EVENT_WITH_FLOW2("loom,benchmark", "Graphics.Pipeline", TRACE_ID_GLOBAL(99),
                           TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT, "step",
                           "SurfaceAggregation", "display_trace", 4);
  }
  TRACE_EVENT_FLOW_BEGIN0("delegated_ink_trails", "Ink", 5);
  TRACE_EVENT_FLOW_STEP0("delegated_ink_trails", "Ink", 5, "store");
  TRACE_EVENT_FLOW_END0("delegated_ink_trails", "Ink", 5);

  auto pipeline = recorder.FindEvents("Graphics.Pipeline");
  ASSERT_EQ(pipeline.size(), 1u);
  EXPECT_EQ(pipeline[0].bind_id, 99u);
  // Masked so that other flag bits on the event do not affect the comparison, while both flow
  // directions must be set.
  EXPECT_EQ(pipeline[0].flags & (TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT),
            TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT);
  EXPECT_EQ(ScopedTraceRecorder::GetIntArg(pipeline[0], "display_trace"), 4);

  auto ink = recorder.FindEvents("Ink");
  ASSERT_EQ(ink.size(), 3u);
  EXPECT_EQ(ink[0].phase, TRACE_EVENT_PHASE_FLOW_BEGIN);
  EXPECT_EQ(ink[1].phase, TRACE_EVENT_PHASE_FLOW_STEP);
  EXPECT_EQ(ink[2].phase, TRACE_EVENT_PHASE_FLOW_END);
  for (const auto& event : ink) EXPECT_EQ(event.id, 5u);
}

TEST_F(TraceEventTest, CountersRecordValues) {
  ScopedTraceRecorder recorder({"gpu.capture", "disabled-by-default-loom.triangles"});
  int capturer = 0;
  TRACE_COUNTER_ID1("gpu.capture", "FrameSinkVideoCapturerImpl::num_frames_in_flight_", &capturer,
                    3);
  // A counter without an id must report has_id as false, unlike the one above, which is keyed by
  // an address.
  TRACE_COUNTER1(TRACE_DISABLED_BY_DEFAULT("loom.triangles"), "Triangles Drawn", 120);
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].phase, TRACE_EVENT_PHASE_COUNTER);
  EXPECT_EQ(events[0].id, reinterpret_cast<uintptr_t>(&capturer));
  EXPECT_EQ(ScopedTraceRecorder::GetIntArg(events[0], "value"), 3);
  EXPECT_FALSE(events[1].has_id());
  EXPECT_EQ(ScopedTraceRecorder::GetIntArg(events[1], "value"), 120);
}

TEST_F(TraceEventTest, TracedValueArgumentsAreKeptAsJson) {
  ScopedTraceRecorder recorder({"loom"});
  auto value = std::make_unique<TracedValue>();
  value->BeginArray("Pending");
  value->AppendString("a");
  value->AppendString("b");
  value->EndArray();
  // Ownership of the value passes to the macro, so it must be fully built first, with its array
  // closed.
  TRACE_EVENT_NESTABLE_ASYNC_BEGIN2("loom", "SurfaceQueuedPending", 1, "LocalSurfaceId", "id",
                                    "ActivationDependencies", std::move(value));
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(ScopedTraceRecorder::GetStringArg(events[0], "ActivationDependencies"),
            R"({"Pending":["a","b"]})");
}

TEST_F(TraceEventTest, ScopeEndingAfterClearDoesNotTouchNewEvents) {
  ScopedTraceRecorder recorder({"loom"});
  {
    TRACE_EVENT0("loom", "Outer");
    // Removes the event of a scope that is still open. "Later" then becomes the first event, so a
    // scope that found its event by position alone would write its one second there.
    recorder.Clear();
    TRACE_EVENT_INSTANT0("loom", "Later", TRACE_EVENT_SCOPE_THREAD);
    clock_.Advance(Seconds(1));
  }
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "Later");
  EXPECT_EQ(events[0].duration, TimeDelta());
}

TEST_F(TraceEventTest, RingKeepsTheLatestEventsAndCountsTheDropped) {
  TraceRecorder* tracing = TraceRecorder::GetInstance();
  ScopedTraceRecorder recorder({"loom"});
  tracing->SetCapacity(3);
  {
    // Its event leaves the ring before the scope ends; the end touches no other event.
    TRACE_EVENT0("loom", "Outer");
    // With the outer event, six are recorded into room for three. The outer one and ticks 0 to 2
    // compete for removal oldest first, so the outer, 0 and 1 go, leaving 2, 3 and 4 and a dropped
    // count of 3.
    for (int i = 0; i < 5; ++i)
      TRACE_EVENT_INSTANT1("loom", "Tick", TRACE_EVENT_SCOPE_THREAD, "i", i);
    clock_.Advance(Seconds(1));
  }
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ScopedTraceRecorder::GetIntArg(events[i], "i"), i + 2);
    EXPECT_EQ(events[i].duration, TimeDelta());
  }
  EXPECT_EQ(tracing->dropped_events(), 3u);

  // Shrinking drops the oldest; taking the events starts the count again.
  tracing->SetCapacity(1);
  // Cutting three events to one discards ticks 2 and 3, raising the count from 3 to 5 and keeping
  // tick 4.
  EXPECT_EQ(ScopedTraceRecorder::GetIntArg(recorder.events().at(0), "i"), 4);
  EXPECT_EQ(tracing->dropped_events(), 5u);
  recorder.Clear();
  EXPECT_EQ(tracing->dropped_events(), 0u);
  // Capacity belongs to the shared recorder, so it is put back for the tests that follow.
  tracing->SetCapacity(TraceRecorder::kDefaultCapacity);
}

TEST_F(TraceEventTest, RecordsFromSeveralThreads) {
  ScopedTraceRecorder recorder({"gpu"});
  std::thread other([] { TRACE_EVENT0("gpu", "OnOtherThread"); });
  // Joining before the next macro fixes the order, so the first event is known to come from the
  // other thread.
  other.join();
  TRACE_EVENT_INSTANT0("gpu", "OnThisThread", TRACE_EVENT_SCOPE_THREAD);
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NE(events[0].thread, events[1].thread);
  EXPECT_EQ(events[1].thread, std::this_thread::get_id());
}

}  // namespace
}  // namespace base::trace_event
