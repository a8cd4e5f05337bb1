/*
 * Exercises the shared memory pool's limits, its choice of buffer, what consumers can read, its
 * logging and its lifetime rules. Most tests reserve one-row ARGB frames, whose byte size is
 * exact, and read the size of the backing region to tell which buffer was picked. Mock time drives
 * the log throttle, and a scoped override makes allocations fail.
 */
#include "loom/service/frame_sinks/video_capture/shared_memory_video_frame_pool.h"

#include <cstring>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/memory/platform_shared_memory_region.h"
#include "platform/base/test/scoped_log_capture.h"
#include "platform/base/test/task_environment.h"

namespace loom {
namespace {

// ARGB frames of `bytes` / 4 pixels in one row: the byte size is exact.
gfx::Size ArgbOf(size_t bytes) { return gfx::Size(static_cast<int>(bytes / 4), 1); }

class SharedMemoryVideoFramePoolTest : public testing::Test {
 protected:
  // `bytes` should be a multiple of 4, as ArgbOf() rounds down: 152 bytes give 38 pixels.
  base::scoped_refptr<media::VideoFrame> Reserve(size_t bytes) {
    return pool_.ReserveVideoFrame(media::PIXEL_FORMAT_ARGB, ArgbOf(bytes));
  }

  // The byte size of the shared memory behind `frame`.
  size_t BufferSize(const media::VideoFrame& frame) {
    return pool_.CloneHandleForDelivery(frame).get_read_only_shmem_region().GetSize();
  }

  // The log tests step this clock past the throttle's period instead of waiting.
  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  SharedMemoryVideoFramePool pool_{11};
};

TEST_F(SharedMemoryVideoFramePoolTest, CapacityBoundsLiveFramesAndReleasedBuffersAreReused) {
  std::vector<base::scoped_refptr<media::VideoFrame>> frames;
  for (int i = 0; i < 11; ++i) frames.push_back(Reserve(400));
  for (const auto& frame : frames) ASSERT_TRUE(frame);
  EXPECT_EQ(pool_.GetNumberOfReservedFrames(), 11u);
  EXPECT_FLOAT_EQ(pool_.GetUtilization(), 1.0f);
  // All 11 buffers are in live frames, so there is none to reuse or trade and no room for a
  // twelfth.
  EXPECT_FALSE(Reserve(400));

  // Kept only to compare addresses: the mapping stays with the buffer, so reuse shows up as the
  // same pointer.
  const uint8_t* released_memory = frames[4]->data(0);
  frames[4] = nullptr;
  EXPECT_EQ(pool_.GetNumberOfReservedFrames(), 10u);
  base::scoped_refptr<media::VideoFrame> again = Reserve(400);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->data(0), released_memory);
}

TEST_F(SharedMemoryVideoFramePoolTest, NewestFittingBufferFirstAndLargestGivenUpToGrow) {
  base::scoped_refptr<media::VideoFrame> small = Reserve(100);
  base::scoped_refptr<media::VideoFrame> large = Reserve(200);
  // The order of release matters: the 200-byte buffer becomes the newest and is tried first.
  small = nullptr;
  large = nullptr;

  base::scoped_refptr<media::VideoFrame> middle = Reserve(152);
  ASSERT_TRUE(middle);
  EXPECT_EQ(BufferSize(*middle), 200u);
  middle = nullptr;

  // Neither released buffer holds 300 bytes, so the pool grows by giving one up.
  base::scoped_refptr<media::VideoFrame> grown = Reserve(300);
  ASSERT_TRUE(grown);
  EXPECT_EQ(BufferSize(*grown), 300u);
  // The 100-byte buffer stayed; the 200-byte one went for the 300-byte one.
  base::scoped_refptr<media::VideoFrame> reused = Reserve(100);
  ASSERT_TRUE(reused);
  EXPECT_EQ(BufferSize(*reused), 100u);
  EXPECT_EQ(pool_.GetNumberOfReservedFrames(), 2u);
}

TEST_F(SharedMemoryVideoFramePoolTest, ConsumerReadsTheFramePixelsThroughItsHandle) {
  base::scoped_refptr<media::VideoFrame> frame =
      pool_.ReserveVideoFrame(media::PIXEL_FORMAT_I420, gfx::Size(4, 2));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->coded_size(), gfx::Size(4, 2));
  EXPECT_EQ(frame->visible_rect(), gfx::Rect(4, 2));
  // Fills the first row of the luma plane, which starts at the beginning of the buffer, so the
  // consumer finds it at offset 0 of its own mapping.
  std::memcpy(frame->writable_data(0), "luma", 4);
  media::wire::VideoBufferHandle handle = pool_.CloneHandleForDelivery(*frame);
  ASSERT_TRUE(handle.is_read_only_shmem_region());
  base::ReadOnlySharedMemoryMapping mapping = handle.get_read_only_shmem_region().Map();
  ASSERT_TRUE(mapping.IsValid());
  EXPECT_EQ(std::memcmp(mapping.memory(), "luma", 4), 0);
}

TEST_F(SharedMemoryVideoFramePoolTest, AllocationFailuresAreLoggedOncePerTenSeconds) {
  base::test::ScopedLogCapture log;
  {
    base::ScopedSharedMemoryCreateFailureForTesting failure;
    EXPECT_FALSE(Reserve(400));
    // Falls within the period opened by the failure before it, so it adds no message.
    EXPECT_FALSE(Reserve(400));
    task_environment_.FastForwardBy(base::Seconds(10));
    // Exactly ten seconds later logging is allowed again; the different size shows which failure
    // was logged.
    EXPECT_FALSE(Reserve(800));
  }
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"Failed to allocate 400 bytes.",
                                                      "Failed to allocate 800 bytes."}));
  base::scoped_refptr<media::VideoFrame> frame = Reserve(400);
  ASSERT_TRUE(frame);
  // Leaves a released 400-byte buffer behind, so the next request for 800 bytes goes through
  // Regrow() and its own message.
  frame = nullptr;
  // The last message was logged at the current mock time, so without this step the next one would
  // be held back.
  task_environment_.FastForwardBy(base::Seconds(10));
  {
    base::ScopedSharedMemoryCreateFailureForTesting failure;
    EXPECT_FALSE(Reserve(800));
  }
  EXPECT_TRUE(log.Contains("Failed to re-allocate 800 bytes."));
}

TEST_F(SharedMemoryVideoFramePoolTest, SizesNoFrameCanHaveAndNoCapacityAreRefused) {
  EXPECT_FALSE(pool_.ReserveVideoFrame(media::PIXEL_FORMAT_I420, gfx::Size(40000, 2)));
  EXPECT_FALSE(pool_.ReserveVideoFrame(media::PIXEL_FORMAT_ARGB, gfx::Size(0, 0)));
  // A negative capacity leaves no room for even one small, valid frame.
  SharedMemoryVideoFramePool empty(-1);
  EXPECT_FALSE(empty.ReserveVideoFrame(media::PIXEL_FORMAT_ARGB, gfx::Size(2, 2)));
  EXPECT_EQ(pool_.GetNumberOfReservedFrames(), 0u);
}

TEST_F(SharedMemoryVideoFramePoolTest, FramesOutliveTheirPool) {
  auto pool = std::make_unique<SharedMemoryVideoFramePool>(2);
  base::scoped_refptr<media::VideoFrame> frame =
      pool->ReserveVideoFrame(media::PIXEL_FORMAT_ARGB, gfx::Size(2, 2));
  ASSERT_TRUE(frame);
  pool = nullptr;
  // Writes all 2 x 2 x 4 = 16 bytes; the frame's observer still owns the mapping although the pool
  // is gone.
  std::memset(frame->writable_data(0), 0xAB, 16);
  // The observer's weak pointer is dead by now, so no buffer is returned and the mapping goes with
  // the frame.
  frame = nullptr;
}

}  // namespace
}  // namespace loom
