/*
 * Covers the defaults, creation, naming, ordering and trace output of begin-frame args, and how an
 * ack takes its frame id and trace id from them. Most tests build their input with one helper that
 * varies only the source, the sequence number and the start time.
 */
#include "platform/frame/begin_frame/begin_frame_args.h"

#include <string>

#include "gtest/gtest.h"
#include "platform/base/trace_event/traced_value.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"

namespace loom {
namespace {

// Ten seconds after the origin, which the trace test expects to read back as 10000000 us.
constexpr base::TimeTicks kArgsT0 = base::TimeTicks() + base::Seconds(10);

// The deadline is one default interval after the start, and the args are always valid and NORMAL.
BeginFrameArgs Args(uint64_t source, uint64_t sequence, base::TimeTicks frame_time) {
  return BeginFrameArgs::Create(source, sequence, frame_time,
                                frame_time + BeginFrameArgs::DefaultInterval(),
                                BeginFrameArgs::DefaultInterval(), BeginFrameArgs::NORMAL);
}

TEST(BeginFrameArgsTest, DefaultIsInvalid) {
  const BeginFrameArgs args;
  EXPECT_FALSE(args.IsValid());
  // The negative interval is what makes default args invalid; the type plays no part in IsValid.
  EXPECT_TRUE(args.interval.is_negative());
  EXPECT_EQ(args.type, BeginFrameArgs::INVALID);
  EXPECT_EQ(args.trace_id, -1);
  EXPECT_TRUE(args.on_critical_path);
  EXPECT_FALSE(args.animate_only);
  EXPECT_FALSE(args.frame_id.IsSequenceValid());
}

TEST(BeginFrameArgsTest, CreateFillsFields) {
  // Every argument differs from its field's default, and the 8 ms deadline differs from the 16 ms
  // interval, so swapped or dropped fields would show.
  const BeginFrameArgs args =
      BeginFrameArgs::Create(7, 3, kArgsT0, kArgsT0 + base::Milliseconds(8), base::Milliseconds(16),
                             BeginFrameArgs::MISSED);
  EXPECT_TRUE(args.IsValid());
  EXPECT_EQ(args.frame_id, BeginFrameId(7, 3));
  EXPECT_EQ(args.frame_time, kArgsT0);
  EXPECT_EQ(args.deadline, kArgsT0 + base::Milliseconds(8));
  EXPECT_EQ(args.interval, base::Milliseconds(16));
  EXPECT_EQ(args.type, BeginFrameArgs::MISSED);
  EXPECT_EQ(BeginFrameArgs::DefaultInterval(), base::Microseconds(16666));
}

TEST(BeginFrameArgsTest, TypeToString) {
  EXPECT_EQ(BeginFrameArgs::TypeToString(BeginFrameArgs::INVALID), "INVALID");
  EXPECT_EQ(BeginFrameArgs::TypeToString(BeginFrameArgs::NORMAL), "NORMAL");
  EXPECT_EQ(BeginFrameArgs::TypeToString(BeginFrameArgs::MISSED), "MISSED");
  // The enum has a fixed int32_t underlying type, so casting 3 or -1 to it is well defined and the
  // number survives into the text.
  EXPECT_EQ(BeginFrameArgs::TypeToString(static_cast<BeginFrameArgs::BeginFrameArgsType>(3)),
            "Unknown BeginFrameArgsType value: 3");
  EXPECT_EQ(BeginFrameArgs::TypeToString(static_cast<BeginFrameArgs::BeginFrameArgsType>(-1)),
            "Unknown BeginFrameArgsType value: -1");
}

TEST(BeginFrameArgsTest, IsNewerThan) {
  struct Case {
    const char* name;
    BeginFrameArgs args;
    BeginFrameArgs other;
    bool newer;
  };
  // Rows with the same source set sequence against time to show that sequence wins. Rows with
  // different sources do the reverse: number 9 does not beat number 1 when both start at the same
  // time.
  const Case cases[] = {
      {"anything beats invalid", Args(1, 1, kArgsT0), BeginFrameArgs(), true},
      {"later sequence", Args(1, 2, kArgsT0), Args(1, 1, kArgsT0), true},
      {"same frame", Args(1, 2, kArgsT0), Args(1, 2, kArgsT0), false},
      {"earlier sequence, later time", Args(1, 1, kArgsT0 + base::Seconds(1)), Args(1, 2, kArgsT0),
       false},
      {"other source, later time", Args(2, 1, kArgsT0 + base::Seconds(1)), Args(1, 9, kArgsT0),
       true},
      {"other source, same time", Args(2, 9, kArgsT0), Args(1, 1, kArgsT0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.args.IsNewerThan(c.other), c.newer);
  }
}

TEST(BeginFrameArgsTest, AsValueInto) {
  BeginFrameArgs args = Args(4, 5, kArgsT0);
  args.trace_id = 77;
  args.animate_only = true;
  // This variant can return what was written as JSON text, which the checks below search.
  base::trace_event::TracedValueJSON value;
  args.AsValueInto(&value);
  const std::string json = value.ToJSON();
  // Looks for separate fragments, so the test does not depend on the order of the keys.
  for (const char* expected :
       {"\"subtype\":\"NORMAL\"", "\"source_id\":4", "\"sequence_number\":5",
        "\"frame_time_us\":10000000", "\"interval_us\":16666", "\"trace_id\":77",
        "\"animate_only\":true", "\"on_critical_path\":true"}) {
    EXPECT_NE(json.find(expected), std::string::npos) << expected << " in " << json;
  }
}

TEST(BeginFrameAckTest, Constructors) {
  // A default ack names no frame, because its sequence number is 0.
  const BeginFrameAck empty;
  EXPECT_EQ(empty.trace_id, -1);
  EXPECT_FALSE(empty.has_damage);
  EXPECT_FALSE(empty.frame_id.IsSequenceValid());

  BeginFrameArgs args = Args(4, 5, kArgsT0);
  // Set to something other than the default -1, so that a match proves the ack copied it from the
  // args.
  args.trace_id = 99;
  const BeginFrameAck from_args(args, true);
  EXPECT_EQ(from_args.frame_id, BeginFrameId(4, 5));
  EXPECT_EQ(from_args.trace_id, 99);
  EXPECT_TRUE(from_args.has_damage);

  // This constructor gets no args to copy a trace id from, so it falls back to its default.
  EXPECT_EQ(BeginFrameAck(4, 5, false).trace_id, -1);

  const BeginFrameAck manual = BeginFrameAck::CreateManualAckWithDamage();
  EXPECT_EQ(manual.frame_id,
            BeginFrameId(BeginFrameArgs::kManualSourceId, BeginFrameArgs::kStartingFrameNumber));
  EXPECT_TRUE(manual.has_damage);
}

}  // namespace
}  // namespace loom
