/*
 * Feeds hand-built latency records to the tracker and reads back the histograms and UKM entries
 * they produce. Records are given in whole milliseconds, while most expected sums are in
 * microseconds, so a gap of 3 ms reads as 3000. Most tests need a single swap; the jank tests send
 * several through one tracker, because its verdicts depend on the updates that came before.
 */
#include "ui/latency/latency_histogram_tracker.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/ukm/test/test_ukm_recorder.h"

namespace ui {
namespace {

using Components = std::initializer_list<std::pair<LatencyComponentType, int64_t>>;

constexpr char kMouse[] = "Event.Latency.EndToEnd.Mouse";
constexpr char kScrollJank[] = "Event.Latency.ScrollJank";
constexpr char kJankDuration[] = "Event.Jank.ScrollUpdate.TotalJankyAndNonJankyDuration2";

// Counts from the zero TimeTicks; the tracker works with differences, so the origin does not
// matter.
base::TimeTicks Ms(int64_t milliseconds) {
  return base::TimeTicks() + base::Milliseconds(milliseconds);
}

// A record with each component at the given millisecond.
LatencyInfo Record(SourceEventType type, Components components, int64_t trace_id = 1) {
  LatencyInfo info(type);
  info.set_trace_id(trace_id);
  for (const auto& [component, ms] : components) info.AddComponentTimestamp(component, Ms(ms));
  return info;
}

// A record as the output surface hands it over: begun, with swap start and swap end.
LatencyInfo Swapped(SourceEventType type, Components components, int64_t swap_begin_ms,
                    int64_t swap_end_ms, int64_t trace_id = 1) {
  LatencyInfo info = Record(type, components, trace_id);
  // Lets the record past the begin check. At 1 ms it lies before the event times used in these
  // tests, which matters where the time from event to begin is itself recorded.
  info.AddComponentTimestamp(INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT, Ms(1));
  info.AddComponentTimestamp(INPUT_EVENT_GPU_SWAP_BUFFER_COMPONENT, Ms(swap_begin_ms));
  info.AddComponentTimestamp(INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, Ms(swap_end_ms));
  return info;
}

// The swap end is set 1 ms after the start only because a record without one is skipped; the mouse
// histogram measures to the swap start.
LatencyInfo MouseAt(int64_t event_ms, int64_t swap_begin_ms, int64_t trace_id = 1) {
  return Swapped(SourceEventType::MOUSE, {{INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, event_ms}},
                 swap_begin_ms, swap_begin_ms + 1, trace_id);
}

// Takes the tracker by reference so that successive calls build up its scroll state, one swap per
// call.
void Swap(LatencyHistogramTracker& tracker, LatencyInfo info, bool top_controls_moved = false) {
  std::vector<LatencyInfo> list;
  list.push_back(std::move(info));
  tracker.RecordSwapLatencies(std::move(list), top_controls_moved);
}

TEST(LatencyHistogramTrackerTest, SortsByTraceIdAndStopsAtRecordWithoutSwapStart) {
  base::HistogramTester histograms;
  LatencyHistogramTracker tracker;
  // Built with Record because Swapped would add a swap start. It does have a swap end, so it gets
  // past the first check and reaches the one that ends the batch.
  LatencyInfo no_swap_start = Record(SourceEventType::MOUSE,
                                     {{INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT, 1},
                                      {INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, 2},
                                      {INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, 30}},
                                     /*trace_id=*/5);
  std::vector<LatencyInfo> list;
  // The list is out of order on purpose: sorted, the ids run 1, 2, 5, 9, so two mouse records come
  // before the stop and one after it.
  list.push_back(MouseAt(10, 30, /*trace_id=*/9));  // After the stop: never recorded.
  list.push_back(std::move(no_swap_start));
  list.push_back(MouseAt(10, 17, /*trace_id=*/2));
  list.push_back(MouseAt(10, 13, /*trace_id=*/1));
  tracker.RecordSwapLatencies(std::move(list), false);

  EXPECT_EQ(histograms.GetTotalCount(kMouse), 2);
  // From 10 to 13 ms and from 10 to 17 ms. The record with id 9 would have added another 20000.
  EXPECT_EQ(histograms.GetTotalSum(kMouse), 3000 + 7000);
}

// Each case departs from a recordable mouse event in one respect, so each exercises a different
// reason for skipping.
TEST(LatencyHistogramTrackerTest, RecordsNothingForUnrecordedRecords) {
  LatencyInfo coalesced = MouseAt(10, 20);
  coalesced.set_coalesced(true);
  // Has both swap times but no begin component.
  LatencyInfo not_begun =
      Record(SourceEventType::MOUSE, {{INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, 10},
                                      {INPUT_EVENT_GPU_SWAP_BUFFER_COMPONENT, 20},
                                      {INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, 21}});
  // Has the begin component and a swap start but no swap end.
  LatencyInfo not_swapped =
      Record(SourceEventType::MOUSE, {{INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT, 1},
                                      {INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, 10},
                                      {INPUT_EVENT_GPU_SWAP_BUFFER_COMPONENT, 20}});
  LatencyInfo unknown = MouseAt(10, 20);
  // Changing the type afterwards leaves the timestamps complete, so only the type can cause the
  // skip.
  unknown.set_source_event_type(SourceEventType::UNKNOWN);
  LatencyInfo other = MouseAt(10, 20);
  other.set_source_event_type(SourceEventType::OTHER);

  LatencyInfo cases[] = {coalesced, not_begun, not_swapped, unknown, other};
  for (LatencyInfo& info : cases) {
    // A fresh tester and tracker per case keep one case's samples from showing up in the next.
    base::HistogramTester histograms;
    LatencyHistogramTracker tracker;
    Swap(tracker, std::move(info));
    EXPECT_EQ(histograms.GetTotalCount(kMouse), 0);
  }
}

TEST(LatencyHistogramTrackerTest, EndToEndOfInputsOtherThanScrolls) {
  base::HistogramTester histograms;
  LatencyHistogramTracker tracker;
  // A swap start before the event time records 0.
  Swap(tracker, MouseAt(20, 15));
  Swap(tracker,
       Swapped(SourceEventType::KEY_PRESS, {{INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, 10}}, 14, 15));
  // The begin component at 1 ms is before the event: recorded as 0.
  Swap(tracker,
       Swapped(SourceEventType::TOUCHPAD, {{INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, 10}}, 60, 61));
  // A scrollbar record has a name and passes the filter, but end-to-end recording has no case for
  // it, so it must pass through without effect.
  Swap(tracker,
       Swapped(SourceEventType::SCROLLBAR, {{INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, 10}}, 60, 61));

  histograms.ExpectUniqueSample(kMouse, 0, 1);
  // From the event at 10 ms to the swap start at 14 ms.
  EXPECT_EQ(histograms.GetTotalSum("Event.Latency.EndToEnd.KeyPress"), 4000);
  // The count is checked beside the sum because a sum of 0 would also come from an empty
  // histogram.
  EXPECT_EQ(histograms.GetTotalCount("Event.Latency.EventToRender.TouchpadPinch"), 1);
  EXPECT_EQ(histograms.GetTotalSum("Event.Latency.EventToRender.TouchpadPinch"), 0);
  // From 10 to 60 ms. That is below the 100 ms limit, so both pinch histograms hold the same
  // value.
  EXPECT_EQ(histograms.GetTotalSum("Event.Latency.EndToEnd.TouchpadPinch"), 50000);
  EXPECT_EQ(histograms.GetTotalSum("Event.Latency.EndToEnd.TouchpadPinch2"), 50000);
}

TEST(LatencyHistogramTrackerTest, TouchpadWithoutBeginComponentRecordsNoEventToRender) {
  base::HistogramTester histograms;
  LatencyHistogramTracker tracker;
  // Without the begin component the record is skipped before its kind is looked at, so the
  // pinch histograms stay empty as well.
  Swap(tracker,
       Record(SourceEventType::TOUCHPAD, {{INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, 10},
                                          {INPUT_EVENT_GPU_SWAP_BUFFER_COMPONENT, 20},
                                          {INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, 21}}));
  EXPECT_EQ(histograms.GetTotalCount("Event.Latency.EventToRender.TouchpadPinch"), 0);
  EXPECT_EQ(histograms.GetTotalCount("Event.Latency.EndToEnd.TouchpadPinch"), 0);
}

// Supplies a timestamp for every stage, so the record runs through the whole recording path
// without an early return.
TEST(LatencyHistogramTrackerTest, TouchScrollBeginRecordsEveryStageAndUkmEntry) {
  base::HistogramTester histograms;
  ukm::TestUkmRecorder ukm_recorder;
  LatencyHistogramTracker tracker;
  // Both the main and impl times are present, at 15 and 16 ms. The expected 5000 for TimeToHandled
  // shows that the main one is used.
  LatencyInfo info = Swapped(SourceEventType::TOUCH,
                             {{INPUT_EVENT_LATENCY_FIRST_SCROLL_UPDATE_ORIGINAL_COMPONENT, 10},
                              {INPUT_EVENT_LATENCY_RENDERING_SCHEDULED_MAIN_COMPONENT, 15},
                              {INPUT_EVENT_LATENCY_RENDERER_SWAP_COMPONENT, 22},
                              {DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT, 25},
                              {INPUT_EVENT_LATENCY_RENDERING_SCHEDULED_IMPL_COMPONENT, 16}},
                             40, 48);
  info.set_ukm_source_id(77);
  Swap(tracker, std::move(info), /*top_controls_moved=*/true);

  const std::string p = "Event.Latency.ScrollBegin.Touch";
  // Each sum is the gap between two of the times above: 40 - 10, 15 - 10, 22 - 15, 25 - 22, 40 -
  // 25 and 48 - 40 ms.
  const std::pair<std::string, int64_t> expected[] = {
      {"Event.Latency.ScrollBegin.TimeToScrollUpdateSwapBegin2", 30000},
      {p + ".TimeToScrollUpdateSwapBegin4", 30000},
      {p + ".TimeToScrollUpdateSwapBegin4.TopControlsMoved", 30000},
      {p + ".TimeToHandled2_Main", 5000},
      {p + ".HandledToRendererSwap2_Main", 7000},
      {p + ".RendererSwapToBrowserNotified2", 3000},
      {p + ".BrowserNotifiedToBeforeGpuSwap2", 15000},
      {p + ".GpuSwap2", 8000},
  };
  for (const auto& [name, sum] : expected) {
    // The count rules out a stage that was recorded twice with one sample at zero, which the sum
    // alone would miss.
    EXPECT_EQ(histograms.GetTotalCount(name), 1) << name;
    EXPECT_EQ(histograms.GetTotalSum(name), sum) << name;
  }
  histograms.ExpectUniqueSample("Event.Latency.ScrollBegin.TopControlsMoved", true, 1);
  // The counterparts of the two choices made, top controls moved and main thread, must stay empty.
  EXPECT_EQ(histograms.GetTotalCount(p + ".TimeToScrollUpdateSwapBegin4.NoTopControlsMoved"), 0);
  EXPECT_EQ(histograms.GetTotalCount(p + ".TimeToHandled2_Impl"), 0);

  std::vector<ukm::UkmEntry> entries = ukm_recorder.GetEntriesByName("Event.ScrollBegin.Touch");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].source_id, 77);
  EXPECT_EQ(ukm::TestUkmRecorder::GetMetric(entries[0], "TimeToScrollUpdateSwapBegin"), 30000);
  EXPECT_EQ(ukm::TestUkmRecorder::GetMetric(entries[0], "TimeToHandled"), 5000);
  EXPECT_EQ(ukm::TestUkmRecorder::GetMetric(entries[0], "IsMainThread"), 1);
}

TEST(LatencyHistogramTrackerTest, WheelScrollUpdateOnImplThread) {
  base::HistogramTester histograms;
  ukm::TestUkmRecorder ukm_recorder;
  LatencyHistogramTracker tracker;
  // Only the impl-thread time is given, so the tracker has to fall back to it and name the thread
  // Impl.
  LatencyInfo info = Swapped(SourceEventType::WHEEL,
                             {{INPUT_EVENT_LATENCY_SCROLL_UPDATE_ORIGINAL_COMPONENT, 10},
                              {INPUT_EVENT_LATENCY_RENDERING_SCHEDULED_IMPL_COMPONENT, 12}},
                             20, 21);
  info.set_ukm_source_id(5);
  Swap(tracker, std::move(info));

  EXPECT_EQ(histograms.GetTotalSum("Event.Latency.ScrollUpdate.TimeToScrollUpdateSwapBegin2"),
            10000);
  EXPECT_EQ(histograms.GetTotalSum(
                "Event.Latency.ScrollUpdate.Wheel.TimeToScrollUpdateSwapBegin4.NoTopControlsMoved"),
            10000);
  histograms.ExpectUniqueSample("Event.Latency.ScrollUpdate.TopControlsMoved", false, 1);
  EXPECT_EQ(histograms.GetTotalSum("Event.Latency.ScrollUpdate.Wheel.TimeToHandled2_Impl"), 2000);
  // The same 2 ms sample, from 10 to 12, goes a second time to the wheel name that has no scroll
  // phase.
  EXPECT_EQ(histograms.GetTotalSum("Event.Latency.Scroll.Wheel.TimeToHandled2_Impl"), 2000);
  // Without the display compositor's receipt there are no later stages.
  EXPECT_EQ(histograms.GetTotalCount("Event.Latency.ScrollUpdate.Wheel.GpuSwap2"), 0);

  std::vector<ukm::UkmEntry> entries = ukm_recorder.GetEntriesByName("Event.ScrollUpdate.Wheel");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(ukm::TestUkmRecorder::GetMetric(entries[0], "IsMainThread"), 0);
}

TEST(LatencyHistogramTrackerTest, InertialScrollUsesItsOwnNameAndWritesNoUkmEntry) {
  base::HistogramTester histograms;
  ukm::TestUkmRecorder ukm_recorder;
  LatencyHistogramTracker tracker;
  // Has what a touch update needs for a UKM entry, including a handled time and a source id, so
  // the inertial type alone keeps the entry away.
  LatencyInfo info = Swapped(SourceEventType::INERTIAL,
                             {{INPUT_EVENT_LATENCY_SCROLL_UPDATE_ORIGINAL_COMPONENT, 10},
                              {INPUT_EVENT_LATENCY_RENDERING_SCHEDULED_MAIN_COMPONENT, 12}},
                             20, 21);
  info.set_ukm_source_id(5);
  Swap(tracker, std::move(info));

  // The type changes the scroll part of the name, while the input part is still Touch.
  EXPECT_EQ(
      histograms.GetTotalCount("Event.Latency.ScrollInertial.Touch.TimeToScrollUpdateSwapBegin4"),
      1);
  EXPECT_EQ(histograms.GetTotalCount("Event.Latency.ScrollInertial.Touch.TimeToHandled2_Main"), 1);
  EXPECT_EQ(ukm_recorder.entry_count(), 0u);
}

TEST(LatencyHistogramTrackerTest, ScrollWithoutHandledComponentRecordsOnlyFirstStage) {
  base::HistogramTester histograms;
  ukm::TestUkmRecorder ukm_recorder;
  LatencyHistogramTracker tracker;
  // The compositor's receipt is present, yet the swap stage must stay empty: without a handled
  // time the tracker returns before it looks for the receipt.
  LatencyInfo info = Swapped(SourceEventType::TOUCH,
                             {{INPUT_EVENT_LATENCY_SCROLL_UPDATE_ORIGINAL_COMPONENT, 10},
                              {DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT, 12}},
                             20, 21);
  info.set_ukm_source_id(5);
  Swap(tracker, std::move(info));

  EXPECT_EQ(
      histograms.GetTotalCount("Event.Latency.ScrollUpdate.Touch.TimeToScrollUpdateSwapBegin4"), 1);
  EXPECT_EQ(histograms.GetTotalCount("Event.Latency.ScrollUpdate.Touch.GpuSwap2"), 0);
  EXPECT_EQ(ukm_recorder.entry_count(), 0u);
}

// The order matters. The first swap has to run before the test recorder exists, and the second
// after it, so that the source id is the only thing left to prevent an entry.
TEST(LatencyHistogramTrackerTest, NoUkmEntryWithoutSourceIdOrRecorder) {
  LatencyHistogramTracker tracker;
  auto scroll = [](int64_t source_id) {
    LatencyInfo info = Swapped(SourceEventType::TOUCH,
                               {{INPUT_EVENT_LATENCY_SCROLL_UPDATE_ORIGINAL_COMPONENT, 10},
                                {INPUT_EVENT_LATENCY_RENDERING_SCHEDULED_MAIN_COMPONENT, 12}},
                               20, 21);
    info.set_ukm_source_id(source_id);
    return info;
  };
  Swap(tracker, scroll(5));  // No recorder in the process: nothing, and no crash.
  ukm::TestUkmRecorder ukm_recorder;
  Swap(tracker, scroll(0));
  EXPECT_EQ(ukm_recorder.entry_count(), 0u);
}

// A scroll update whose input-to-swap-end time is `duration_ms`.
LatencyInfo ScrollWithDuration(int64_t duration_ms, bool first) {
  // The swap starts at the event time, so `duration_ms` lies wholly between swap start and swap
  // end, and only the jank statistics, which measure to the swap end, see it.
  return Swapped(SourceEventType::TOUCH,
                 {{first ? INPUT_EVENT_LATENCY_FIRST_SCROLL_UPDATE_ORIGINAL_COMPONENT
                         : INPUT_EVENT_LATENCY_SCROLL_UPDATE_ORIGINAL_COMPONENT,
                   100}},
                 100, 100 + duration_ms);
}

TEST(LatencyHistogramTrackerTest, ScrollJankComparesEachUpdateWithItsPredecessor) {
  base::HistogramTester histograms;
  LatencyHistogramTracker tracker;
  Swap(tracker, ScrollWithDuration(16, /*first=*/true));
  // A first update has no predecessor, and its own verdict waits for the next update.
  EXPECT_EQ(histograms.GetTotalCount(kScrollJank), 0);
  // No previous sequence: no totals.
  EXPECT_EQ(histograms.GetTotalCount("Event.Latency.ScrollUpdate.TotalEvents"), 0);

  // 2.04 frames after 0.96: the first is reported as not janky, this one as janky.
  Swap(tracker, ScrollWithDuration(34, false));
  EXPECT_EQ(histograms.GetBucketCount(kScrollJank, 0), 1);
  EXPECT_EQ(histograms.GetBucketCount(kScrollJank, 1), 1);
  // The buckets of this histogram hold milliseconds: 16 from the first update and 34 from the
  // janky one.
  EXPECT_EQ(histograms.GetBucketCount(kJankDuration, 0), 16);
  EXPECT_EQ(histograms.GetBucketCount(kJankDuration, 1), 34);

  // Not janky, and not reported until a successor compares it.
  Swap(tracker, ScrollWithDuration(16, false));
  // The 34 ms update is also slower than this successor, but it was already reported, so the count
  // stays at 2.
  EXPECT_EQ(histograms.GetTotalCount(kScrollJank), 2);
  Swap(tracker, ScrollWithDuration(16, false));
  // Now the third update, equal to its successor, gets its verdict, and its 16 ms bring the
  // non-janky time to 32.
  EXPECT_EQ(histograms.GetBucketCount(kScrollJank, 0), 2);
  EXPECT_EQ(histograms.GetBucketCount(kJankDuration, 0), 32);

  // A new sequence records the previous one.
  Swap(tracker, ScrollWithDuration(16, /*first=*/true));
  // All four updates count, janky or not: 16 + 34 + 16 + 16 ms. The update that triggers the
  // report belongs to the new sequence and is not included.
  histograms.ExpectUniqueTimeSample("Event.Latency.ScrollUpdate.TotalDuration",
                                    base::Milliseconds(82), 1);
  histograms.ExpectUniqueTimeSample("Event.Latency.ScrollUpdate.JankyDuration",
                                    base::Milliseconds(34), 1);
  EXPECT_EQ(histograms.GetTotalSum("Event.Latency.ScrollUpdate.TotalEvents"), 4);
  EXPECT_EQ(histograms.GetTotalSum("Event.Latency.ScrollUpdate.JankyEvents"), 1);
  // 34 / 82 = 41.46 %, truncated.
  histograms.ExpectUniqueSample("Event.Latency.ScrollUpdate.JankyDurationPercentage", 41, 1);
}

// Covers the other direction, where a first update turns out janky only once a faster one follows.
TEST(LatencyHistogramTrackerTest, SlowerPredecessorIsCountedJanky) {
  base::HistogramTester histograms;
  LatencyHistogramTracker tracker;
  Swap(tracker, ScrollWithDuration(50, /*first=*/true));
  Swap(tracker, ScrollWithDuration(16, false));
  // 50 ms is 3 frames against 0.96. There is one sample, for the first update, as the second is
  // not janky on arrival and still waits for a successor.
  histograms.ExpectUniqueSample(kScrollJank, true, 1);
  EXPECT_EQ(histograms.GetBucketCount(kJankDuration, 1), 50);

  // Sent only to close the sequence, since its totals are reported when the next one starts.
  Swap(tracker, ScrollWithDuration(16, /*first=*/true));
  histograms.ExpectUniqueTimeSample("Event.Latency.ScrollUpdate.JankyDuration",
                                    base::Milliseconds(50), 1);
  EXPECT_EQ(histograms.GetTotalSum("Event.Latency.ScrollUpdate.JankyEvents"), 1);
}

}  // namespace
}  // namespace ui
