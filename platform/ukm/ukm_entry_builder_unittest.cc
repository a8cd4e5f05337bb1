/*
 * Checks that a built entry reaches the installed test recorder with its final metric values, and
 * that nested test recorders hand the process slot back one by one.
 */
#include "platform/ukm/ukm_entry_builder.h"

#include "gtest/gtest.h"
#include "platform/ukm/test/test_ukm_recorder.h"

namespace ukm {
namespace {

TEST(UkmEntryBuilderTest, RecordsEntryWithLastValueOfEachMetric) {
  TestUkmRecorder recorder;
  // The entry below is recorded through Get(), so the rest makes sense only if that is this
  // recorder.
  ASSERT_EQ(UkmRecorder::Get(), &recorder);

  UkmEntryBuilder builder(7, "Event.Test");
  // A is set twice: the later 3 has to replace the 1 within a single entry.
  builder.SetMetric("A", 1).SetMetric("B", -2).SetMetric("A", 3);
  builder.Record(UkmRecorder::Get());

  std::vector<UkmEntry> entries = recorder.GetEntriesByName("Event.Test");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].source_id, 7);
  EXPECT_EQ(TestUkmRecorder::GetMetric(entries[0], "A"), 3);
  EXPECT_EQ(TestUkmRecorder::GetMetric(entries[0], "B"), -2);
  EXPECT_EQ(TestUkmRecorder::GetMetric(entries[0], "C"), std::nullopt);
  EXPECT_TRUE(recorder.GetEntriesByName("Event.Other").empty());
}

TEST(UkmRecorderTest, TestRecorderRestoresPreviousOnDestruction) {
  // The test starts from an empty slot, so no earlier test may leave a recorder installed.
  EXPECT_EQ(UkmRecorder::Get(), nullptr);
  {
    TestUkmRecorder outer;
    {
      TestUkmRecorder inner;
      EXPECT_EQ(UkmRecorder::Get(), &inner);
    }
    EXPECT_EQ(UkmRecorder::Get(), &outer);
  }
  EXPECT_EQ(UkmRecorder::Get(), nullptr);
}

}  // namespace
}  // namespace ukm
