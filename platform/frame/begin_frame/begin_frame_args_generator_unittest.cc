/*
 * Checks how the generator numbers frames and shifts deadlines, using 16000 us intervals so that
 * the expected values can be worked out by hand.
 */
#include "platform/frame/begin_frame/begin_frame_args_generator.h"

#include "gtest/gtest.h"
#include "platform/frame/begin_frame/dynamic_begin_frame_deadline_offset_source.h"

namespace loom {
namespace {

constexpr base::TimeTicks kT0 = base::TimeTicks() + base::Seconds(10);
constexpr base::TimeDelta kInterval = base::Microseconds(16000);

// Its offset grows with the interval, so the expected shift also shows that the interval was
// passed on: 16000 / 4 = 4000 us.
class FixedOffset : public DynamicBeginFrameDeadlineOffsetSource {
 public:
  base::TimeDelta GetDeadlineOffset(base::TimeDelta interval) const override {
    return interval / 4;
  }
};

TEST(BeginFrameArgsGeneratorTest, SequenceAdvancesByElapsedIntervals) {
  struct Step {
    base::TimeDelta since_start;
    uint64_t sequence_number;
  };
  // The order matters, since each number builds on the row before. The fourth row comes 80000 -
  // 39000 = 41000 us after the third, which rounds to three intervals and takes 3 to 6. The last
  // two rows have zero and negative elapsed time, and each still advances by one.
  const Step steps[] = {
      {base::TimeDelta(), 1},
      {kInterval, 2},
      {kInterval * 2 + base::Microseconds(7000), 3},  // Rounds to one interval.
      {kInterval * 5, 6},                             // Two ticks skipped.
      {kInterval * 5, 7},                             // Never stands still.
      {kInterval * 4, 8},                             // Nor goes back.
  };
  // Shared by all steps because it holds the previous number and time.
  BeginFrameSource::BeginFrameArgsGenerator generator;
  for (const Step& step : steps) {
    const base::TimeTicks frame_time = kT0 + step.since_start;
    const BeginFrameArgs args =
        generator.GenerateBeginFrameArgs(42, frame_time, frame_time + kInterval, kInterval);
    EXPECT_EQ(args.frame_id, BeginFrameId(42, step.sequence_number));
    EXPECT_EQ(args.type, BeginFrameArgs::NORMAL);
    EXPECT_EQ(args.frame_time, frame_time);
    EXPECT_EQ(args.deadline, frame_time + kInterval);
    EXPECT_EQ(args.interval, kInterval);
  }
}

TEST(BeginFrameArgsGeneratorTest, DynamicOffsetMovesDeadlineEarlier) {
  FixedOffset offset;
  BeginFrameSource::BeginFrameArgsGenerator generator;
  generator.set_dynamic_begin_frame_deadline_offset_source(&offset);
  const BeginFrameArgs args = generator.GenerateBeginFrameArgs(1, kT0, kT0 + kInterval, kInterval);
  EXPECT_EQ(args.deadline, kT0 + kInterval - kInterval / 4);

  // Clearing the source brings back the full deadline on the very next call.
  generator.set_dynamic_begin_frame_deadline_offset_source(nullptr);
  EXPECT_EQ(generator.GenerateBeginFrameArgs(1, kT0, kT0 + kInterval, kInterval).deadline,
            kT0 + kInterval);
}

TEST(BeginFrameArgsGeneratorTest, DestroyedOffsetSourceIsNotAsked) {
  BeginFrameSource::BeginFrameArgsGenerator generator;
  {
    // The inner scope destroys the offset while the generator still refers to it; the weak pointer
    // then reads as null and the deadline stays unshifted.
    FixedOffset offset;
    generator.set_dynamic_begin_frame_deadline_offset_source(&offset);
  }
  EXPECT_EQ(generator.GenerateBeginFrameArgs(1, kT0, kT0 + kInterval, kInterval).deadline,
            kT0 + kInterval);
}

}  // namespace
}  // namespace loom
