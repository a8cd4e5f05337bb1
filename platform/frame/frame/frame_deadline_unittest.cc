/*
 * Checks how a deadline turns into a time: when the default count raises the frame's own, how very
 * large products behave, and which deadlines count as zero.
 */
#include "platform/frame/frame/frame_deadline.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace loom {
namespace {

constexpr base::TimeDelta kInterval = base::Milliseconds(16);

TEST(FrameDeadlineTest, ToWallTime) {
  const base::TimeTicks start = base::TimeTicks() + base::Seconds(10);
  struct Case {
    uint32_t deadline_in_frames;
    bool use_default_lower_bound_deadline;
    std::optional<uint32_t> default_deadline_in_frames;
    base::TimeTicks expected;
  } cases[] = {
      {3, false, std::nullopt, start + 3 * kInterval},
      {3, true, std::nullopt, start + 3 * kInterval},
      // The default is a lower bound, applied only when the frame asks for it.
      {3, true, 4u, start + 4 * kInterval},
      {5, true, 4u, start + 5 * kInterval},
      {3, false, 4u, start + 3 * kInterval},
      {0, false, std::nullopt, start},
      // "Never" in practice: far in the future, and no overflow.
      {std::numeric_limits<uint32_t>::max(), false, std::nullopt,
       start + kInterval * int64_t{std::numeric_limits<uint32_t>::max()}},
  };
  // With a 16 ms interval, 3 frames give start + 48 ms; a default of 4 raises that to 64 ms only
  // when the flag is set, and never lowers 5 frames.
  for (const Case& c : cases) {
    FrameDeadline deadline(start, c.deadline_in_frames, kInterval,
                           c.use_default_lower_bound_deadline);
    EXPECT_EQ(deadline.ToWallTime(c.default_deadline_in_frames), c.expected) << deadline.ToString();
  }
}

TEST(FrameDeadlineTest, HugeIntervalSaturates) {
  // 2^30 seconds times almost 2^32 frames is about 4.6e18 seconds, more microseconds than a signed
  // 64-bit number holds, so the result must stick at the maximum.
  FrameDeadline deadline(base::TimeTicks() + base::Seconds(1), std::numeric_limits<uint32_t>::max(),
                         base::Seconds(1 << 30), false);
  EXPECT_TRUE(deadline.ToWallTime().is_max());
}

TEST(FrameDeadlineTest, Zero) {
  const FrameDeadline zero = FrameDeadline::MakeZero();
  EXPECT_TRUE(zero.IsZero());
  // Even with a default of 4 offered, the cleared flag keeps the result at the start time.
  EXPECT_EQ(zero.ToWallTime(kDefaultActivationDeadlineInFrames), base::TimeTicks());

  // Zero frames are not enough to be zero while the flag is set, nor is a cleared flag with one
  // frame to wait.
  EXPECT_FALSE(FrameDeadline().IsZero());
  EXPECT_FALSE(FrameDeadline(base::TimeTicks(), 0, kInterval, true).IsZero());
  EXPECT_FALSE(FrameDeadline(base::TimeTicks(), 1, kInterval, false).IsZero());
}

}  // namespace
}  // namespace loom
