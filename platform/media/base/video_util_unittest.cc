/*
 * Checks the letterbox arithmetic against worked rects, then the painting against individual
 * samples. The painting tests give the frame known contents first, so that both painted and
 * untouched bytes can be recognised.
 */
#include "platform/media/base/video_util.h"

#include <gtest/gtest.h>

#include "platform/media/base/video_frame.h"

namespace media {
namespace {

TEST(LetterboxRegionTest, WideTallAndEqualAspects) {
  struct Case {
    gfx::Rect bounds;
    gfx::Size content;
    gfx::Rect expected;
  };
  const Case cases[] = {
      // Wider content: full width, bars above and below. 640 * 9 / 32 = 180 rows, centred.
      {gfx::Rect(0, 0, 640, 480), gfx::Size(3200, 900), gfx::Rect(0, 150, 640, 180)},
      // Taller content: full height, bars left and right. 480 * 9 / 16 = 270 columns.
      {gfx::Rect(0, 0, 640, 480), gfx::Size(900, 1600), gfx::Rect(185, 0, 270, 480)},
      // Equal aspect: the whole bounds, wherever they sit.
      {gfx::Rect(10, 20, 1280, 720), gfx::Size(1920, 1080), gfx::Rect(10, 20, 1280, 720)},
      // Nothing to show.
      {gfx::Rect(0, 0, 640, 480), gfx::Size(0, 100), gfx::Rect()},
      {gfx::Rect(), gfx::Size(100, 100), gfx::Rect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.ToString());
    // Exact equality also pins down the rounding and the centring, not just the aspect ratio.
    EXPECT_EQ(ComputeLetterboxRegion(c.bounds, c.content), c.expected);
  }
}

TEST(LetterboxRegionTest, I420RegionIsEvenInEveryCoordinate) {
  // 100 x 100 content in 101 x 57: 57 x 57 at x = 22 -> (22, 0, 56, 56).
  EXPECT_EQ(ComputeLetterboxRegion(gfx::Rect(0, 0, 101, 57), gfx::Size(100, 100)),
            gfx::Rect(22, 0, 57, 57));
  // Same input as above: only the odd 57s change, each losing its last row or column.
  EXPECT_EQ(ComputeLetterboxRegionForI420(gfx::Rect(0, 0, 101, 57), gfx::Size(100, 100)),
            gfx::Rect(22, 0, 56, 56));
  // An odd origin rounds down.
  EXPECT_EQ(ComputeLetterboxRegionForI420(gfx::Rect(0, 0, 100, 51), gfx::Size(10, 10)),
            gfx::Rect(24, 0, 50, 50));
}

TEST(LetterboxVideoFrameTest, PaintsOnlyOutsideTheRegion) {
  const gfx::Size size(8, 6);
  base::scoped_refptr<VideoFrame> frame =
      VideoFrame::CreateFrame(PIXEL_FORMAT_I420, size, gfx::Rect(size), size, base::TimeDelta());
  ASSERT_TRUE(frame);
  // 77 is neither black luma (16) nor neutral chroma (128), so a byte that was painted cannot pass
  // for one left alone.
  for (size_t plane = 0; plane < 3; ++plane) {
    std::fill(frame->writable_data(plane),
              frame->writable_data(plane) + frame->stride(plane) * frame->rows(plane), 77);
  }
  // Columns 3..6 and rows 1..4 are kept: chroma columns 1..3 and rows 0..2 touch them.
  LetterboxVideoFrame(frame.get(), gfx::Rect(3, 1, 4, 4));
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 3 && x < 7 && y >= 1 && y < 5;
      // Rows are tightly packed, so the stride equals the width of 8. No colour space was set, and
      // limited-range black is expected.
      EXPECT_EQ(frame->data(0)[y * 8 + x], inside ? 77 : 16) << x << "," << y;
    }
  }
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Only chroma column 0 is painted, as the kept rows reach all three chroma rows. Column 1
      // covers pixels 2 and 3, and pixel 3 is inside.
      const bool inside = x >= 1 && x < 4;
      EXPECT_EQ(frame->data(1)[y * 4 + x], inside ? 77 : 128) << x << "," << y;
      EXPECT_EQ(frame->data(2)[y * 4 + x], inside ? 77 : 128) << x << "," << y;
    }
  }
}

TEST(LetterboxVideoFrameTest, EmptyRegionBlackensTheWholeArgbFrame) {
  const gfx::Size size(3, 2);
  base::scoped_refptr<VideoFrame> frame =
      VideoFrame::CreateFrame(PIXEL_FORMAT_ARGB, size, gfx::Rect(size), size, base::TimeDelta());
  ASSERT_TRUE(frame);
  LetterboxVideoFrame(frame.get(), gfx::Rect());
  // A row is 3 x 4 = 12 bytes without padding, so the six pixels can be read as consecutive words.
  // The frame starts zeroed, so the alpha bytes show that painting took place.
  const auto* pixels = reinterpret_cast<const uint32_t*>(frame->data(0));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pixels[i], 0xFF000000u);
}

}  // namespace
}  // namespace media
