/*
 * Pins the small values that travel with a frame: the failure feedback, the alpha depth of buffer
 * formats, and the match between delegated ink points and metadata. The tests share no state and
 * compare against literals, so a moved bit or a changed tolerance fails here.
 */
#include "gtest/gtest.h"
#include "platform/gfx/buffer_format_util.h"
#include "platform/gfx/delegated_ink_metadata.h"
#include "platform/gfx/delegated_ink_point.h"
#include "platform/gfx/presentation_feedback.h"

namespace gfx {
namespace {

TEST(PresentationFeedbackTest, FailureCarriesOnlyTheFailureFlag) {
  PresentationFeedback failure = PresentationFeedback::Failure();
  // kFailure is 1 << 4, so 16 fixes the bit's value and also shows that no other flag is set.
  EXPECT_EQ(failure.flags, 16u);
  EXPECT_TRUE(failure.failed());
  EXPECT_TRUE(failure.interval.is_zero());
  EXPECT_FALSE(failure.timestamp.is_null());
  EXPECT_FALSE(PresentationFeedback(base::TimeTicks(), base::TimeDelta(),
                                    PresentationFeedback::kVSync | PresentationFeedback::kHWClock)
                   .failed());
}

TEST(BufferFormatTest, AlphaBits) {
  EXPECT_EQ(AlphaBitsForBufferFormat(BufferFormat::RGBA_8888), 8u);
  EXPECT_EQ(AlphaBitsForBufferFormat(BufferFormat::BGRA_8888), 8u);
  EXPECT_EQ(AlphaBitsForBufferFormat(BufferFormat::RGBA_F16), 16u);
  // Three colour channels of 10 bits leave 2 of the 32 for alpha.
  EXPECT_EQ(AlphaBitsForBufferFormat(BufferFormat::RGBA_1010102), 2u);
  EXPECT_EQ(AlphaBitsForBufferFormat(BufferFormat::RGBX_8888), 0u);
  EXPECT_EQ(AlphaBitsForBufferFormat(BufferFormat::BGR_565), 0u);
  EXPECT_EQ(AlphaBitsForBufferFormat(BufferFormat::YUV_420_BIPLANAR), 0u);
}

TEST(DelegatedInkTest, TraceIdsOfPointsAndMetadataNeverCollide) {
  base::TimeTicks time = base::TimeTicks() + base::TimeDelta::FromInternalValue(1234);
  DelegatedInkPoint point(PointF(10, 20), time, 3);
  DelegatedInkMetadata metadata(PointF(10, 20), 5, 0xFF0000FF, time, RectF(0, 0, 100, 100), time,
                                false);
  EXPECT_EQ(point.trace_id(), 1234u);
  // Both ids start from the same time value, 1234; bit 63, set for the metadata, is what keeps
  // them apart.
  EXPECT_EQ(metadata.trace_id(), 1234u | (uint64_t{1} << 63));
}

TEST(DelegatedInkTest, PointMatchesMetadataByTimeAndNearbyPosition) {
  base::TimeTicks time = base::TimeTicks() + base::TimeDelta::FromInternalValue(500);
  DelegatedInkMetadata metadata(PointF(10, 20), 5, 0, time, RectF(0, 0, 100, 100), time, false);

  EXPECT_TRUE(DelegatedInkPoint(PointF(10, 20), time, 1).MatchesDelegatedInkMetadata(&metadata));
  // Offsets of 0.3 and 0.2 still match, while a whole unit in x, as below, does not.
  EXPECT_TRUE(
      DelegatedInkPoint(PointF(10.3f, 19.8f), time, 1).MatchesDelegatedInkMetadata(&metadata));
  EXPECT_FALSE(DelegatedInkPoint(PointF(11, 20), time, 1).MatchesDelegatedInkMetadata(&metadata));
  // The time has no such tolerance: one internal unit breaks the match at an identical position.
  EXPECT_FALSE(DelegatedInkPoint(PointF(10, 20), time + base::TimeDelta::FromInternalValue(1), 1)
                   .MatchesDelegatedInkMetadata(&metadata));
  EXPECT_FALSE(DelegatedInkPoint(PointF(10, 20), time, 1).MatchesDelegatedInkMetadata(nullptr));
}

}  // namespace
}  // namespace gfx
