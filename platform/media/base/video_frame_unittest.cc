/*
 * Checks the plane arithmetic of a video frame and the life of the frame itself. A parameterised
 * test compares each layout with hand-written sizes, both through the static functions and through
 * a frame wrapped over real memory. The remaining tests cover refused sizes, offsets into the
 * visible rect, the order of callbacks at destruction, and the attributes a frame carries.
 * Factories signal refusal with a null reference, so tests that expect a frame assert it before
 * using it.
 */
#include "platform/media/base/video_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/bind.h"
#include "platform/gpu/mailbox.h"

namespace media {
namespace {

// One row of the table below. The length of `planes` doubles as the expected plane count, and its
// entries are in plane order.
struct PlaneCase {
  VideoPixelFormat format;
  // Bytes per row and rows of each plane of a 7 x 5 frame, written out by hand.
  std::vector<gfx::Size> planes;
  // The sum of the plane areas: for I420 it is 35 + 12 + 12 = 59 bytes.
  size_t allocation;
};

class VideoFramePlaneTest : public testing::TestWithParam<PlaneCase> {};

TEST_P(VideoFramePlaneTest, OddSizesKeepTheLastChromaColumnAndRow) {
  // At 7 x 5 neither side divides by two, so halved chroma has to round up to 4 x 3. Rounding down
  // would give 3 x 2 and lose the edge samples.
  const PlaneCase& c = GetParam();
  const gfx::Size size(7, 5);
  ASSERT_EQ(VideoFrame::NumPlanes(c.format), c.planes.size());
  EXPECT_EQ(VideoFrame::AllocationSize(c.format, size), c.allocation);

  // Exactly the expected size, so a larger requirement makes the wrap fail. Declared before the
  // frame, which only borrows the memory, so that it is destroyed after it.
  std::vector<uint8_t> memory(c.allocation);
  base::scoped_refptr<VideoFrame> frame = VideoFrame::WrapExternalData(
      c.format, size, gfx::Rect(size), size, memory.data(), memory.size(), base::TimeDelta());
  ASSERT_TRUE(frame);
  const uint8_t* expected_start = memory.data();
  for (size_t plane = 0; plane < c.planes.size(); ++plane) {
    SCOPED_TRACE(plane);
    EXPECT_EQ(VideoFrame::PlaneSize(c.format, plane, size), c.planes[plane]);
    EXPECT_EQ(VideoFrame::RowBytes(plane, c.format, size.width()),
              static_cast<size_t>(c.planes[plane].width()));
    EXPECT_EQ(VideoFrame::Rows(plane, c.format, size.height()),
              static_cast<size_t>(c.planes[plane].height()));
    EXPECT_EQ(frame->stride(plane), c.planes[plane].width());
    EXPECT_EQ(frame->rows(plane), c.planes[plane].height());
    EXPECT_EQ(frame->data(plane), expected_start);
    // Planes are packed without gaps, so the next one must start where this one ends. The width is
    // already in bytes, which makes the area a byte count.
    expected_start += c.planes[plane].GetArea();
  }
  EXPECT_EQ(expected_start, memory.data() + memory.size());
  // One past the last plane. For I420A that index is 4, equal to kMaxPlanes, and null is still
  // expected.
  EXPECT_EQ(frame->data(c.planes.size()), nullptr);
}

// Widths are bytes, not samples: an NV12 chroma row is 4 pairs of 2 bytes = 8, and an ARGB row is
// 7 pixels of 4 bytes = 28. I422 halves only the width, so its chroma keeps all 5 rows.
INSTANTIATE_TEST_SUITE_P(
    AllFormats, VideoFramePlaneTest,
    testing::Values(PlaneCase{PIXEL_FORMAT_I420, {{7, 5}, {4, 3}, {4, 3}}, 59},
                    PlaneCase{PIXEL_FORMAT_YV12, {{7, 5}, {4, 3}, {4, 3}}, 59},
                    PlaneCase{PIXEL_FORMAT_I422, {{7, 5}, {4, 5}, {4, 5}}, 75},
                    PlaneCase{PIXEL_FORMAT_I420A, {{7, 5}, {4, 3}, {4, 3}, {7, 5}}, 94},
                    PlaneCase{PIXEL_FORMAT_I444, {{7, 5}, {7, 5}, {7, 5}}, 105},
                    PlaneCase{PIXEL_FORMAT_NV12, {{7, 5}, {8, 3}}, 59},
                    PlaneCase{PIXEL_FORMAT_NV21, {{7, 5}, {8, 3}}, 59},
                    PlaneCase{PIXEL_FORMAT_ARGB, {{28, 5}}, 140},
                    PlaneCase{PIXEL_FORMAT_XRGB, {{28, 5}}, 140}));

TEST(VideoFrameTest, ColumnsCountSamplesNotBytes) {
  // The texture sizes of decoded picture planes come from these.
  EXPECT_EQ(VideoFrame::Columns(VideoFrame::kUVPlane, PIXEL_FORMAT_NV12, 101), 51u);
  // 57 rows halve to 28.5, and the partial block counts as a whole one.
  EXPECT_EQ(VideoFrame::Rows(VideoFrame::kUVPlane, PIXEL_FORMAT_NV12, 57), 29u);
  EXPECT_EQ(VideoFrame::Columns(VideoFrame::kARGBPlane, PIXEL_FORMAT_ARGB, 101), 101u);
  // ARGB has a single plane, so asking for a second yields zero columns.
  EXPECT_EQ(VideoFrame::Columns(1, PIXEL_FORMAT_ARGB, 101), 0u);
  EXPECT_EQ(VideoFrame::AllocationSize(PIXEL_FORMAT_UNKNOWN, gfx::Size(4, 4)), 0u);
}

TEST(VideoFrameTest, RefusesTooLittleMemoryAndBadGeometry) {
  // One byte short of the 59 that a 7 x 5 I420 frame takes.
  std::vector<uint8_t> memory(58);
  const gfx::Size size(7, 5);
  EXPECT_FALSE(VideoFrame::WrapExternalData(PIXEL_FORMAT_I420, size, gfx::Rect(size), size,
                                            memory.data(), memory.size(), base::TimeDelta()));
  // With enough memory, the refusals that follow can only come from the geometry.
  memory.resize(59);
  // Shifted right by one, the visible rect ends at column 8 of a frame 7 wide.
  EXPECT_FALSE(VideoFrame::WrapExternalData(PIXEL_FORMAT_I420, size, gfx::Rect(1, 0, 7, 5), size,
                                            memory.data(), memory.size(), base::TimeDelta()));
  EXPECT_FALSE(VideoFrame::WrapExternalData(PIXEL_FORMAT_I420, size, gfx::Rect(size), gfx::Size(),
                                            memory.data(), memory.size(), base::TimeDelta()));
  // Sizes a peer could name to overflow the byte count.
  EXPECT_EQ(VideoFrame::AllocationSize(PIXEL_FORMAT_ARGB, gfx::Size(32768, 2)), 0u);
  // 400,000,000 pixels of 4 bytes would be 1,600,000,000 bytes; a refused size reports 0, as an
  // unknown format does.
  EXPECT_EQ(VideoFrame::AllocationSize(PIXEL_FORMAT_ARGB, gfx::Size(20000, 20000)), 0u);
}

TEST(VideoFrameTest, VisibleDataStartsAtTheVisibleOriginOfEachPlane) {
  base::scoped_refptr<VideoFrame> frame =
      VideoFrame::CreateFrame(PIXEL_FORMAT_I420, gfx::Size(16, 8), gfx::Rect(4, 2, 8, 4),
                              gfx::Size(8, 4), base::TimeDelta());
  ASSERT_TRUE(frame);
  // Row 2 of stride 16, then 4 bytes in: offset 36.
  EXPECT_EQ(frame->visible_data(VideoFrame::kYPlane),
            frame->data(VideoFrame::kYPlane) + 2 * 16 + 4);
  // Chroma halves the origin (4, 2) to (2, 1) and the stride to 8: offset 10.
  EXPECT_EQ(frame->visible_data(VideoFrame::kUPlane), frame->data(VideoFrame::kUPlane) + 1 * 8 + 2);
  EXPECT_EQ(frame->visible_data(VideoFrame::kVPlane), frame->data(VideoFrame::kVPlane) + 1 * 8 + 2);
}

TEST(VideoFrameTest, DestructionObserversRunOnceInOrderBeforeTheMailboxRelease) {
  std::vector<std::string> events;
  gpu::SyncToken released_with;
  VideoFrame::MailboxHolders holders;
  // ARGB has one plane, so only the first holder is filled.
  holders[0].mailbox = gpu::Mailbox::GenerateForSharedImage();
  const gpu::SyncToken token(gpu::CommandBufferNamespace::kGpuIo,
                             gpu::CommandBufferId::FromUnsafeValue(1), 7);
  {
    // The callbacks keep raw pointers to `events` and `released_with`, which therefore live
    // outside this scope and outlast the frame.
    base::scoped_refptr<VideoFrame> frame = VideoFrame::WrapNativeTextures(
        PIXEL_FORMAT_ARGB, holders,
        base::BindOnce(
            [](std::vector<std::string>* events, gpu::SyncToken* out, const gpu::SyncToken& t) {
              events->push_back("release");
              *out = t;
            },
            &events, &released_with),
        gfx::Size(4, 4), gfx::Rect(4, 4), gfx::Size(4, 4), base::Milliseconds(5));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->HasTextures());
    EXPECT_FALSE(frame->IsMappable());
    EXPECT_EQ(frame->mailbox_holder(0), holders[0]);
    frame->AddDestructionObserver(
        base::BindOnce([](std::vector<std::string>* e) { e->push_back("first"); }, &events));
    frame->AddDestructionObserver(
        base::BindOnce([](std::vector<std::string>* e) { e->push_back("second"); }, &events));
    // Set after wrapping, so the release callback must read the token when the frame goes, not
    // when it is created.
    frame->UpdateReleaseSyncToken(token);
    // Keeps the frame alive when `frame` is cleared, so nothing may run until the closing brace
    // drops this last reference.
    base::scoped_refptr<VideoFrame> second_reference = frame;
    frame = nullptr;
    EXPECT_TRUE(events.empty());
  }
  EXPECT_EQ(events, (std::vector<std::string>{"first", "second", "release"}));
  EXPECT_EQ(released_with, token);
}

TEST(VideoFrameTest, CarriesColourHdrTimestampAndMetadata) {
  base::scoped_refptr<VideoFrame> frame = VideoFrame::CreateFrame(
      PIXEL_FORMAT_NV12, gfx::Size(4, 4), gfx::Rect(4, 4), gfx::Size(8, 8), base::Seconds(1));
  ASSERT_TRUE(frame);
  frame->set_color_space(gfx::ColorSpace::CreateREC709());
  gfx::HDRMetadata hdr;
  hdr.max_content_light_level = 1000;
  frame->set_hdr_metadata(hdr);
  // Replaces the one second given at creation.
  frame->set_timestamp(base::Seconds(2));
  frame->metadata().allow_overlay = true;
  frame->metadata().capture_counter = 3;
  EXPECT_EQ(frame->ColorSpace(), gfx::ColorSpace::CreateREC709());
  EXPECT_EQ(frame->hdr_metadata(), hdr);
  EXPECT_EQ(frame->timestamp(), base::Seconds(2));
  EXPECT_TRUE(frame->metadata().allow_overlay);
  EXPECT_EQ(frame->metadata().capture_counter, 3);
  // The natural size may differ from the visible rect: 4 x 4 pixels shown at 8 x 8.
  EXPECT_EQ(frame->natural_size(), gfx::Size(8, 8));
}

}  // namespace
}  // namespace media
