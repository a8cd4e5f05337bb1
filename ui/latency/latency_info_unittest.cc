/*
 * Checks how a latency record stores its components, begins, ends, merges and reports itself to
 * tracing. Records get fixed small tick values, so that stored times and slice times can be
 * compared exactly, while fallbacks to the clock are bracketed by two readings. A
 * ScopedTraceRecorder stands for tracing being on, and where a test creates it decides which
 * events are seen: made after a helper has begun a record, it misses the begin. Tests with several
 * inputs walk a table of cases.
 */
#include "ui/latency/latency_info.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/test/scoped_log_capture.h"
#include "platform/base/test/scoped_trace_recorder.h"

namespace ui {
namespace {

using base::test::ScopedTraceRecorder;
using Event = ScopedTraceRecorder::Event;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Both category strings must match the ones in the trace macros letter for letter, because
// EventsIn compares whole strings.
constexpr char kSliceCategory[] = "benchmark,latencyInfo,rail";
// Verify's failure event uses this group too, not only the flow events.
constexpr char kFlowCategory[] = "input,benchmark";
constexpr int64_t kTraceId = 42;

// Counts from the zero TimeTicks, so these times are unrelated to the current clock.
base::TimeTicks Ticks(int64_t microseconds) {
  return base::TimeTicks() + base::Microseconds(microseconds);
}

// With a recorder already active this emits a begin slice and an outgoing flow event. The 100 is
// only the stored component time: no original or UI component exists yet, so the slice itself
// starts at the current time.
LatencyInfo BegunRecord(int64_t trace_id = kTraceId) {
  LatencyInfo info(trace_id, /*terminated=*/false);
  info.AddComponentTimestamp(INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT, Ticks(100));
  return info;
}

// As a client may send it: began and terminated both set before the service touches it.
LatencyInfo BegunAndTerminatedClientRecord() {
  // The constructor sets only the terminated flag; the begin component below then sets began, as
  // Begin does not look at whether the record is terminated.
  LatencyInfo info(kTraceId, /*terminated=*/true);
  info.AddComponentTimestamp(INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT, Ticks(100));
  return info;
}

std::vector<Event> EventsIn(const ScopedTraceRecorder& recorder, std::string_view category) {
  std::vector<Event> found;
  for (Event& event : recorder.events()) {
    // The whole group string is compared, so an event in "input,benchmark" is not found by asking
    // for "benchmark".
    if (event.category_group == category) found.push_back(std::move(event));
  }
  return found;
}

std::string Payload(const Event& event) {
  // An event without the argument turns into text that no expected payload equals, so the
  // comparison fails with a readable message.
  return ScopedTraceRecorder::GetStringArg(event, "latency_info").value_or("<none>");
}

// Both ends count, since two clock readings in a row may be equal.
bool IsBetween(base::TimeTicks time, base::TimeTicks low, base::TimeTicks high) {
  return low <= time && time <= high;
}

TEST(LatencyInfoTest, Constructors) {
  struct Case {
    LatencyInfo info;
    int64_t trace_id;
    bool terminated;
    SourceEventType type;
  };
  // "None" is -1 for the trace id but 0 for the other ids. The last case shows that a record can
  // be terminated without having begun.
  const Case cases[] = {
      {LatencyInfo(), -1, false, SourceEventType::UNKNOWN},
      {LatencyInfo(SourceEventType::TOUCH), -1, false, SourceEventType::TOUCH},
      {LatencyInfo(7, /*terminated=*/true), 7, true, SourceEventType::UNKNOWN},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(c.info.latency_components(), IsEmpty());
    EXPECT_EQ(c.info.trace_id(), c.trace_id);
    EXPECT_EQ(c.info.ukm_source_id(), 0);
    EXPECT_FALSE(c.info.coalesced());
    EXPECT_FALSE(c.info.began());
    EXPECT_EQ(c.info.terminated(), c.terminated);
    EXPECT_EQ(c.info.source_event_type(), c.type);
    EXPECT_EQ(c.info.gesture_scroll_id(), 0);
    EXPECT_EQ(c.info.touch_trace_id(), 0);
  }
}

TEST(LatencyInfoTest, CopyKeepsEveryFieldAndMoveTakesTheComponents) {
  // Each field gets a value other than its default, so a field dropped by the copy would show. The
  // frame swap at 200 ends the begun record, which makes both flags true.
  LatencyInfo info = BegunRecord();
  info.set_ukm_source_id(5);
  info.set_coalesced(true);
  info.set_source_event_type(SourceEventType::WHEEL);
  info.set_gesture_scroll_id(6);
  info.set_touch_trace_id(7);
  info.AddComponentTimestamp(INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, Ticks(200));

  LatencyInfo copy;
  copy = info;
  // The source is checked along with the copy, to show that copying left it unchanged.
  for (const LatencyInfo* record : {&copy, &info}) {
    EXPECT_EQ(record->latency_components(), info.latency_components());
    EXPECT_EQ(record->trace_id(), kTraceId);
    EXPECT_EQ(record->ukm_source_id(), 5);
    EXPECT_TRUE(record->coalesced());
    EXPECT_TRUE(record->began());
    EXPECT_TRUE(record->terminated());
    EXPECT_EQ(record->source_event_type(), SourceEventType::WHEEL);
    EXPECT_EQ(record->gesture_scroll_id(), 6);
    EXPECT_EQ(record->touch_trace_id(), 7);
  }

  LatencyInfo moved(std::move(copy));
  EXPECT_EQ(moved.latency_components(), info.latency_components());
  // Reading the moved-from record is deliberate: the class promises that a move leaves the source
  // without components.
  EXPECT_THAT(copy.latency_components(), IsEmpty());
}

TEST(LatencyInfoTest, ComponentsStaySortedAndAddingTwiceKeepsTheLaterTime) {
  LatencyInfo info;
  // Added first, yet it sorts after the original component, because the map orders by enum value:
  // 3 comes before 9. The third call replaces its time 5 with 8 instead of adding a second entry.
  info.AddComponentTimestamp(DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT, Ticks(5));
  info.AddComponentTimestamp(INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, Ticks(1));
  info.AddComponentTimestamp(DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT, Ticks(8));

  EXPECT_THAT(info.latency_components(),
              ElementsAre(Pair(INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, Ticks(1)),
                          Pair(DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT, Ticks(8))));
  // A marker value: it must survive the failed lookup, since FindComponent writes `output` only on
  // a hit.
  base::TimeTicks time = Ticks(77);
  EXPECT_FALSE(info.FindComponent(INPUT_EVENT_LATENCY_UI_COMPONENT, &time));
  EXPECT_EQ(time, Ticks(77));
  // A null output asks only whether the component is present.
  EXPECT_TRUE(info.FindComponent(DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT, nullptr));
  EXPECT_TRUE(info.FindComponent(DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT, &time));
  EXPECT_EQ(time, Ticks(8));
}

TEST(LatencyInfoTest, FrameSwapOnARecordThatNeverBeganOnlyStoresTheTime) {
  LatencyInfo info(kTraceId, /*terminated=*/false);
  // The frame swap does call Terminate, but that returns at once because `began_` is false, so
  // both flags stay false.
  info.AddComponentTimestamp(INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, Ticks(9));

  EXPECT_THAT(info.latency_components(),
              ElementsAre(Pair(INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, Ticks(9))));
  EXPECT_FALSE(info.began());
  EXPECT_FALSE(info.terminated());
}

TEST(LatencyInfoTest, TerminateBeforeBeginChangesNothing) {
  ScopedTraceRecorder recorder({kSliceCategory, kFlowCategory});
  LatencyInfo info(kTraceId, /*terminated=*/false);
  // Both categories are recorded, so neither an end slice nor a flow event could slip through
  // unseen.
  info.Terminate();
  EXPECT_FALSE(info.terminated());
  EXPECT_THAT(recorder.events(), IsEmpty());

  // The early call must not use up the ending: after a real begin, Terminate still works, giving
  // one begin slice and one end slice.
  info.AddComponentTimestamp(INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT, Ticks(1));
  info.Terminate();
  EXPECT_TRUE(info.terminated());
  std::vector<Event> slices = EventsIn(recorder, kSliceCategory);
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(slices[1].phase, TRACE_EVENT_PHASE_NESTABLE_ASYNC_END);
}

TEST(LatencyInfoTest, VerifyRefusesListsOverOneHundredRecords) {
  struct Case {
    size_t size;
    bool accepted;
  };
  // 100 and 101 sit on either side of kMaxLatencyInfoNumber, so changing the comparison from "at
  // most" to "less than" would fail the second case. An empty list is accepted.
  const Case cases[] = {{0, true}, {100, true}, {101, false}, {250, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ScopedTraceRecorder recorder({kFlowCategory});
    base::test::ScopedLogCapture log;
    std::vector<LatencyInfo> list(c.size);

    EXPECT_EQ(LatencyInfo::Verify(list, "Surface::TakeLatencyInfoFromFrame"), c.accepted);

    std::vector<Event> failures = recorder.FindEvents("LatencyInfo::Verify Fails");
    if (c.accepted) {
      EXPECT_THAT(log.messages(), IsEmpty());
      EXPECT_THAT(failures, IsEmpty());
      continue;
    }
    // For 101 records the text ends in "size 101 is too big."; the caller's message comes first,
    // with nothing before it.
    std::string expected = "Surface::TakeLatencyInfoFromFrame, LatencyInfo vector size " +
                           std::to_string(c.size) + " is too big.";
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].severity, logging::LOGGING_ERROR);
    EXPECT_EQ(log.entries()[0].message, expected);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].category_group, kFlowCategory);
    EXPECT_EQ(failures[0].phase, TRACE_EVENT_PHASE_INSTANT);
    const base::trace_event::TraceArgValue* size = failures[0].FindArg("size");
    ASSERT_NE(size, nullptr);
    // Built from a uint64_t because Verify casts the size to that type before tracing it.
    EXPECT_EQ(*size, base::trace_event::TraceArgValue(static_cast<uint64_t>(c.size)));
  }
}

TEST(LatencyInfoTest, BeginSliceStartsAtTheEventTime) {
  struct Case {
    std::vector<std::pair<LatencyComponentType, int64_t>> components;
    std::optional<int64_t> begin_us;  // Nothing: the current time.
  };
  // With both times present the original one, 10, wins even though the UI time was added first.
  // With the UI time alone the slice starts at 20. A received-frame time is not consulted, so the
  // third case falls back to the clock.
  const Case cases[] = {
      {{{INPUT_EVENT_LATENCY_UI_COMPONENT, 20}, {INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, 10}}, 10},
      {{{INPUT_EVENT_LATENCY_UI_COMPONENT, 20}}, 20},
      {{{DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT, 30}}, std::nullopt},
  };
  for (const Case& c : cases) {
    ScopedTraceRecorder recorder({kSliceCategory});
    LatencyInfo info(kTraceId, /*terminated=*/false);
    // These go in before the begin component, because Begin picks the slice time from what is
    // stored when it runs.
    for (auto [component, us] : c.components) info.AddComponentTimestamp(component, Ticks(us));

    // The two readings around the call bound the time that the fallback case may report.
    base::TimeTicks before = base::TimeTicks::Now();
    info.AddComponentWithTraceName(INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT, "GestureScroll");
    base::TimeTicks after = base::TimeTicks::Now();

    std::vector<Event> slices = EventsIn(recorder, kSliceCategory);
    ASSERT_EQ(slices.size(), 1u);
    const Event& begin = slices[0];
    EXPECT_EQ(begin.phase, TRACE_EVENT_PHASE_NESTABLE_ASYNC_BEGIN);
    EXPECT_EQ(begin.name, "GestureScroll");
    EXPECT_EQ(begin.id, static_cast<uint64_t>(kTraceId));
    EXPECT_TRUE(begin.flags & TRACE_EVENT_FLAG_HAS_GLOBAL_ID);
    if (c.begin_us) {
      EXPECT_EQ(begin.timestamp, Ticks(*c.begin_us));
    } else {
      EXPECT_TRUE(IsBetween(begin.timestamp, before, after));
    }
  }
}

TEST(LatencyInfoTest, EndSliceEndsAtTheFrameSwapTimeOrNow) {
  {
    LatencyInfo info = BegunRecord();
    // Created after the record has begun, so the end slice is the only one captured.
    ScopedTraceRecorder recorder({kSliceCategory});
    info.AddComponentTimestamp(INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, Ticks(500));
    std::vector<Event> slices = EventsIn(recorder, kSliceCategory);
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].phase, TRACE_EVENT_PHASE_NESTABLE_ASYNC_END);
    EXPECT_EQ(slices[0].name, "");
    EXPECT_EQ(slices[0].id, static_cast<uint64_t>(kTraceId));
    EXPECT_EQ(slices[0].timestamp, Ticks(500));
  }
  {
    // No frame swap is stored here, so EndSliceTime has to use the clock.
    LatencyInfo info = BegunRecord();
    ScopedTraceRecorder recorder({kSliceCategory});
    base::TimeTicks before = base::TimeTicks::Now();
    info.Terminate();
    base::TimeTicks after = base::TimeTicks::Now();
    std::vector<Event> slices = EventsIn(recorder, kSliceCategory);
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_TRUE(IsBetween(slices[0].timestamp, before, after));
  }
}

TEST(LatencyInfoTest, EndPayloadWritesPositiveIdsOnly) {
  // Components are listed in map order, not by time: the begin at 100 precedes the original at 50.
  // The type numbers are not the enum values; 0, 3, 9 and 11 are written as 1, 4, 12 and 14.
  const std::string kHead =
      R"({"trace_id":42,"components":[{"type":1,"time_us":100},{"type":4,"time_us":50},)"
      R"({"type":12,"time_us":300},{"type":14,"time_us":400}],"coalesced":true)";
  struct Case {
    int64_t gesture_scroll_id;
    int64_t touch_trace_id;
    std::string tail;
  };
  // Zero and negative ids are left out of the payload altogether. Each positive id is appended
  // after the coalesced flag.
  const Case cases[] = {
      {0, 0, "}"},
      {-3, -1, "}"},
      {5, 0, R"(,"gesture_scroll_id":5})"},
      {5, 9, R"(,"gesture_scroll_id":5,"touch_trace_id":9})"},
  };
  for (const Case& c : cases) {
    LatencyInfo info = BegunRecord();
    info.AddComponentTimestamp(INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, Ticks(50));
    info.AddComponentTimestamp(DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT, Ticks(300));
    info.set_coalesced(true);
    info.set_gesture_scroll_id(c.gesture_scroll_id);
    info.set_touch_trace_id(c.touch_trace_id);
    ScopedTraceRecorder recorder({kSliceCategory});
    // Must be the last change to the record: it terminates the record, and the payload is written
    // at that moment from the fields as they stand.
    info.AddComponentTimestamp(INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, Ticks(400));

    std::vector<Event> slices = EventsIn(recorder, kSliceCategory);
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(Payload(slices[0]), kHead + c.tail);
  }
}

TEST(LatencyInfoTest, FlowEventsFollowTheRecord) {
  ScopedTraceRecorder recorder({kFlowCategory});
  // The first record begins while the recorder is active, which gives the outgoing flow event. The
  // second has no trace id and never begins, so neither the step call nor Terminate emits anything
  // for it.
  std::vector<LatencyInfo> list = {BegunRecord(), LatencyInfo()};
  LatencyInfo::TraceFlowEventsForStep(list, 7);
  list[0].Terminate();
  list[1].Terminate();

  struct Expected {
    unsigned direction;
    std::string payload;
  };
  // Begin only sends the flow out, a step both receives and passes it on, and termination only
  // receives it. Just the step event carries a step number.
  const Expected expected[] = {
      {TRACE_EVENT_FLAG_FLOW_OUT, R"({"trace_id":42})"},
      {TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT, R"({"trace_id":42,"step":7})"},
      {TRACE_EVENT_FLAG_FLOW_IN, R"({"trace_id":42})"},
  };
  std::vector<Event> flows = EventsIn(recorder, kFlowCategory);
  ASSERT_EQ(flows.size(), std::size(expected));
  for (size_t i = 0; i < flows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(flows[i].name, "LatencyInfo.Flow");
    EXPECT_EQ(flows[i].category_group, kFlowCategory);
    EXPECT_EQ(flows[i].phase, TRACE_EVENT_PHASE_COMPLETE);
    EXPECT_EQ(flows[i].bind_id, static_cast<uint64_t>(kTraceId));
    // Masked to the two direction bits, so other flags on the event do not disturb the comparison.
    EXPECT_EQ(flows[i].flags & (TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT),
              expected[i].direction);
    EXPECT_EQ(Payload(flows[i]), expected[i].payload);
  }
}

TEST(LatencyInfoTest, FlowStepSkipsRecordsWithoutTraceId) {
  ScopedTraceRecorder recorder({kFlowCategory});
  // Both records keep the default trace id of -1; having a source type does not make a record
  // traceable.
  LatencyInfo::TraceFlowEventsForStep({LatencyInfo(), LatencyInfo(SourceEventType::KEY_PRESS)}, 11);
  EXPECT_THAT(recorder.events(), IsEmpty());
}

TEST(LatencyInfoTest, EachCategoryGatesItsOwnEventsAndRecordsUpdateRegardless) {
  struct Case {
    std::vector<std::string> enabled;
    size_t slices;
    size_t flows;
  };
  // "latencyInfo" occurs only in the slice group and "input" only in the flow group, while
  // "benchmark" is in both. Each 2 is one event for the begin and one for the end.
  const Case cases[] = {
      {{"latencyInfo"}, 2, 0},
      {{"input"}, 0, 2},
      {{"benchmark"}, 2, 2},
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case changes what is enabled within one process, which works only because the cached
    // flag pointer is read afresh on every use.
    ScopedTraceRecorder recorder(c.enabled);
    LatencyInfo info = BegunRecord();
    info.AddComponentTimestamp(INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, Ticks(200));

    // The flags are set outside the category checks, so they hold even in the case with nothing
    // enabled.
    EXPECT_TRUE(info.began());
    EXPECT_TRUE(info.terminated());
    EXPECT_EQ(EventsIn(recorder, kSliceCategory).size(), c.slices);
    EXPECT_EQ(EventsIn(recorder, kFlowCategory).size(), c.flows);
  }
}

TEST(LatencyInfoTest, MergeAddsMissingComponentsAndKeepsItsOwn) {
  LatencyInfo info(SourceEventType::WHEEL);
  // Present in both records with different times: the 10 here must win over the 99 in `other`. The
  // scheduled-main component exists only in `other` and comes over with its time, 5.
  info.AddComponentTimestamp(INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, Ticks(10));
  LatencyInfo other(SourceEventType::TOUCH);
  other.set_trace_id(9);
  other.set_ukm_source_id(77);
  other.set_coalesced(true);
  other.set_gesture_scroll_id(4);
  other.set_touch_trace_id(6);
  other.AddComponentTimestamp(INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, Ticks(99));
  other.AddComponentTimestamp(INPUT_EVENT_LATENCY_RENDERING_SCHEDULED_MAIN_COMPONENT, Ticks(5));

  info.AddMissingComponentsFrom(other);

  EXPECT_THAT(info.latency_components(),
              ElementsAre(Pair(INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, Ticks(10)),
                          Pair(INPUT_EVENT_LATENCY_RENDERING_SCHEDULED_MAIN_COMPONENT, Ticks(5))));
  // Taken over because this record still held -1 and 0, the values that mean no id.
  EXPECT_EQ(info.trace_id(), 9);
  EXPECT_EQ(info.ukm_source_id(), 77);
  EXPECT_TRUE(info.coalesced());
  EXPECT_EQ(info.gesture_scroll_id(), 4);
  EXPECT_EQ(info.touch_trace_id(), 6);
  // The source type is not merged, so the record stays a wheel event.
  EXPECT_EQ(info.source_event_type(), SourceEventType::WHEEL);

  // Ids already set stay.
  LatencyInfo with_ids(3, /*terminated=*/false);
  with_ids.set_ukm_source_id(8);
  with_ids.AddMissingComponentsFrom(other);
  // `other` offers 9 and 77, but both ids were already set here.
  EXPECT_EQ(with_ids.trace_id(), 3);
  EXPECT_EQ(with_ids.ukm_source_id(), 8);
}

TEST(LatencyInfoTest, MergeCopiesTerminatedButNotBegan) {
  struct Case {
    LatencyInfo info;
    LatencyInfo other;
    bool began;
    bool terminated;
  };
  LatencyInfo ended = BegunRecord();
  ended.Terminate();
  // None of the other records has components, so no merge here can begin or end a record; just the
  // flag copy is at work.
  const Case cases[] = {
      // Copied even when false.
      {ended, LatencyInfo(), true, false},
      {LatencyInfo(), LatencyInfo(5, /*terminated=*/true), false, true},
      {BegunRecord(), LatencyInfo(), true, false},
  };
  // Taken by value, since the merge changes the record and the table is const.
  for (Case c : cases) {
    c.info.AddMissingComponentsFrom(c.other);
    EXPECT_EQ(c.info.began(), c.began);
    EXPECT_EQ(c.info.terminated(), c.terminated);
  }
}

TEST(LatencyInfoTest, MergeOfBeginAndFrameSwapBeginsAndTerminates) {
  LatencyInfo other = BegunRecord();
  other.AddComponentTimestamp(INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, Ticks(400));
  // Starts after `other` has begun and ended, so the events captured belong to `info` alone.
  ScopedTraceRecorder recorder({kSliceCategory});
  LatencyInfo info;
  // The map is walked in enum order, so the begin component (0) comes before the frame swap (11)
  // and the record has begun when it is ended. The end slice takes the merged swap time, 400.
  info.AddMissingComponentsFrom(other);

  EXPECT_TRUE(info.began());
  EXPECT_TRUE(info.terminated());
  EXPECT_EQ(info.trace_id(), kTraceId);
  std::vector<Event> slices = EventsIn(recorder, kSliceCategory);
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(slices[0].phase, TRACE_EVENT_PHASE_NESTABLE_ASYNC_BEGIN);
  EXPECT_EQ(slices[1].phase, TRACE_EVENT_PHASE_NESTABLE_ASYNC_END);
  EXPECT_EQ(slices[1].timestamp, Ticks(400));
}

TEST(LatencyInfoTest, ClientRecordArrivingBegunAndTerminatedIsNotEndedTwice) {
  LatencyInfo info = BegunAndTerminatedClientRecord();
  ASSERT_TRUE(info.began());
  ASSERT_TRUE(info.terminated());
  // Made after the record is set up, so an empty recorder at the end proves that nothing below was
  // traced.
  ScopedTraceRecorder recorder({kSliceCategory, kFlowCategory});

  // What the service does to a received record, up to the end of its swap.
  info.AddComponentTimestamp(DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT, Ticks(200));
  info.AddComponentTimestamp(INPUT_EVENT_GPU_SWAP_BUFFER_COMPONENT, Ticks(300));
  info.AddComponentTimestamp(INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, Ticks(400));
  // The frame swap above already led to Terminate once; this direct call must be just as quiet.
  info.Terminate();
  // A second begin only moves the begin time.
  info.AddComponentTimestamp(INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT, Ticks(150));

  EXPECT_TRUE(info.began());
  EXPECT_TRUE(info.terminated());
  // The flags block the tracing, not the storing: times are still added, and the begin time moves
  // from 100 to 150.
  EXPECT_THAT(info.latency_components(),
              ElementsAre(Pair(INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT, Ticks(150)),
                          Pair(DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT, Ticks(200)),
                          Pair(INPUT_EVENT_GPU_SWAP_BUFFER_COMPONENT, Ticks(300)),
                          Pair(INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, Ticks(400))));
  EXPECT_THAT(recorder.events(), IsEmpty());

  // Merged into a fresh record it ends that record once, as any finished record would.
  LatencyInfo merged;
  merged.AddMissingComponentsFrom(info);
  EXPECT_TRUE(merged.terminated());
  // No slices were recorded before the merge, so these two are the begin and end of `merged`. Its
  // own flags started out false, which is why both transitions ran.
  EXPECT_EQ(EventsIn(recorder, kSliceCategory).size(), 2u);
}

}  // namespace
}  // namespace ui
