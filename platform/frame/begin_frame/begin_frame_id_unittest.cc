/*
 * Checks which ids name a frame, how ids compare, and how they print.
 */
#include "platform/frame/begin_frame/begin_frame_id.h"

#include "gtest/gtest.h"

namespace loom {
namespace {

TEST(BeginFrameIdTest, SequenceValidity) {
  EXPECT_FALSE(BeginFrameId().IsSequenceValid());
  EXPECT_FALSE(BeginFrameId(5, 0).IsSequenceValid());
  // Validity depends on the sequence number alone, so source id 0 is accepted.
  EXPECT_TRUE(BeginFrameId(0, 1).IsSequenceValid());
  EXPECT_TRUE(BeginFrameId(5, UINT64_MAX).IsSequenceValid());
}

TEST(BeginFrameIdTest, NextInSequenceAndOrder) {
  struct Case {
    BeginFrameId id;
    BeginFrameId previous;
    bool next_in_sequence;
    bool less;
  };
  // The two relations differ across sources: {1, 5} sorts before {2, 1}, yet neither follows the
  // other in sequence. The last row spans the full unsigned range, where the difference taken as a
  // signed number would be negative.
  const Case cases[] = {
      {{1, 2}, {1, 1}, true, false},
      {{1, 9}, {1, 1}, true, false},  // Later, not only the immediate successor.
      {{1, 1}, {1, 1}, false, false},
      {{1, 1}, {1, 2}, false, true},
      {{2, 5}, {1, 1}, false, false},  // Another source is never in sequence.
      {{1, 5}, {2, 1}, false, true},   // Ordered by source first.
      {{1, UINT64_MAX}, {1, 0}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.ToString() + " vs " + c.previous.ToString());
    EXPECT_EQ(c.id.IsNextInSequenceTo(c.previous), c.next_in_sequence);
    EXPECT_EQ(c.id < c.previous, c.less);
  }
}

TEST(BeginFrameIdTest, ToString) {
  EXPECT_EQ(BeginFrameId(3, 42).ToString(), "BeginFrameId(3, 42)");
}

}  // namespace
}  // namespace loom
