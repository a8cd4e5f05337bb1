/*
 * Runs the swap chain on a real Vulkan device and checks the pixels that reach its screen. The
 * fixture makes the device queue, and its helpers build a three-image chain and take one frame
 * through write, copy and present. The tests then cover image reuse, partial presents, presents
 * refused because no frame arrived, two threads sharing a queue, and how a VulkanSurface keeps or
 * replaces its chain. They are skipped when there is no Vulkan driver.
 */
#include "platform/gpu/vulkan/vulkan_swap_chain.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/gpu/vulkan/vulkan_device_queue.h"
#include "platform/gpu/vulkan/vulkan_surface.h"
#include "testing/gpu/vulkan_test_support.h"

namespace gpu {
namespace {

// Wider than it is high, so that swapping rows and columns would show in the comparisons.
constexpr gfx::Size kChainSize(24, 16);

// A frame whose every pixel differs from its neighbours, so that a misplaced copy shows.
std::vector<uint32_t> PatternFrame(uint32_t seed) {
  std::vector<uint32_t> frame(kChainSize.width() * kChainSize.height());
  for (size_t i = 0; i < frame.size(); ++i)
    frame[i] = 0xff000000u | ((seed * 0x9e3779b9u + static_cast<uint32_t>(i) * 2654435761u) >> 8);
  return frame;
}

class VulkanSwapChainTest : public testing::Test {
 protected:
  void SetUp() override {
    implementation_ = GetTestVulkanImplementation();
    // GTEST_SKIP returns from SetUp, so the queue is not made and the test body does not run.
    if (!implementation_) GTEST_SKIP() << kNoVulkanDriverMessage;
    device_queue_ = std::make_unique<VulkanDeviceQueue>(implementation_->instance());
    ASSERT_TRUE(device_queue_->Initialize(*implementation_));
  }

  // Static, like WriteAndPresent, so that the two-thread test can use it from a lambda that has no
  // fixture. It takes the queue as a parameter for the same reason.
  static std::unique_ptr<VulkanSwapChain> MakeChain(VulkanDeviceQueue* device_queue) {
    auto chain = std::make_unique<VulkanSwapChain>(
        device_queue, kChainSize, VK_FORMAT_B8G8R8A8_UNORM, 3, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
    EXPECT_TRUE(chain->Initialize());
    return chain;
  }

  // A failed ASSERT returns only from this helper, so the calling test goes on with its own
  // checks.
  static void WriteAndPresent(VulkanSwapChain* chain, const std::vector<uint32_t>& frame,
                              const gfx::Rect& rect) {
    {
      // The inner scope ends the write before the present; PresentBuffer fails while a write is
      // open.
      VulkanSwapChain::ScopedWrite write(chain);
      ASSERT_TRUE(write.success());
      ASSERT_TRUE(write.CopyFrame(frame.data(), kChainSize.width() * 4));
    }
    EXPECT_EQ(chain->PresentBuffer(rect), gfx::SwapResult::ACK);
  }

  VulkanImplementation* implementation_ = nullptr;
  std::unique_ptr<VulkanDeviceQueue> device_queue_;
};

TEST_F(VulkanSwapChainTest, PresentedFramesReachTheScreen) {
  std::unique_ptr<VulkanSwapChain> chain = MakeChain(device_queue_.get());
  // More frames than images: every image is reused after its present is done.
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE(seed);
    const std::vector<uint32_t> frame = PatternFrame(seed);
    WriteAndPresent(chain.get(), frame, gfx::Rect(kChainSize));
    // Each present covers the whole chain, so nothing of the frame before it may be left.
    EXPECT_EQ(chain->ReadScreen(), frame);
  }
  ASSERT_EQ(chain->presents_for_testing().size(), 5u);
  // Five frames over three images use 0, 1, 2, 0, 1, so the fourth present is the first to reuse
  // image 0.
  EXPECT_EQ(chain->presents_for_testing()[3].image_index, 0u);
  // A display presents for as long as it lives: the chain keeps only the last presents.
  for (int i = 0; i < 20; ++i) WriteAndPresent(chain.get(), PatternFrame(9), gfx::Rect(0, 0, 1, 1));
  // 25 presents have been made by now, of which the last 16 are kept.
  EXPECT_EQ(chain->presents_for_testing().size(), VulkanSwapChain::kRecordedPresents);
}

TEST_F(VulkanSwapChainTest, SubBufferPresentShowsOnlyItsRectangle) {
  std::unique_ptr<VulkanSwapChain> chain = MakeChain(device_queue_.get());
  const std::vector<uint32_t> first = PatternFrame(1);
  const std::vector<uint32_t> second = PatternFrame(2);
  WriteAndPresent(chain.get(), first, gfx::Rect(kChainSize));
  // Away from the edges and not square, so an error in the offset or the row length shows. It
  // covers columns 5 to 11 and rows 3 to 6.
  const gfx::Rect rect(5, 3, 7, 4);
  WriteAndPresent(chain.get(), second, rect);
  const std::vector<uint32_t> screen = chain->ReadScreen();
  ASSERT_EQ(screen.size(), first.size());
  // Inside the rectangle the second frame must show at its own position, and outside it the first
  // frame must be untouched.
  for (int y = 0; y < kChainSize.height(); ++y) {
    for (int x = 0; x < kChainSize.width(); ++x) {
      const size_t i = y * kChainSize.width() + x;
      ASSERT_EQ(screen[i], rect.Contains(x, y) ? second[i] : first[i]) << x << "," << y;
    }
  }
}

TEST_F(VulkanSwapChainTest, PresentWithoutAWrittenImageFails) {
  std::unique_ptr<VulkanSwapChain> chain = MakeChain(device_queue_.get());
  // No write has been made, so no image is even acquired yet.
  EXPECT_EQ(chain->PresentBuffer(gfx::Rect(kChainSize)), gfx::SwapResult::FAILED);
  // A write that copied nothing still hands the image back; its present shows what the image
  // held, and the chain goes on.
  { VulkanSwapChain::ScopedWrite write(chain.get()); }
  EXPECT_EQ(chain->PresentBuffer(gfx::Rect(kChainSize)), gfx::SwapResult::ACK);
  WriteAndPresent(chain.get(), PatternFrame(3), gfx::Rect(kChainSize));
  // The full present covers whatever the one before it left on the screen.
  EXPECT_EQ(chain->ReadScreen(), PatternFrame(3));
}

// A frame that never reached its image is a failed swap: the screen keeps the last frame
// shown, and the image, still acquired, takes the next one.
TEST_F(VulkanSwapChainTest, AFrameWhoseCopyFailedIsNotPresented) {
  std::unique_ptr<VulkanSwapChain> chain = MakeChain(device_queue_.get());
  WriteAndPresent(chain.get(), PatternFrame(1), gfx::Rect(kChainSize));
  {
    VulkanSwapChain::ScopedWrite write(chain.get());
    ASSERT_TRUE(write.success());
    // Rows shorter than the image's are refused before anything reaches the queue.
    EXPECT_FALSE(write.CopyFrame(PatternFrame(2).data(), kChainSize.width() * 4 - 4));
  }
  // This failed present also clears the written state, so the next one needs a new write.
  EXPECT_EQ(chain->PresentBuffer(gfx::Rect(kChainSize)), gfx::SwapResult::FAILED);
  // Only the first present is recorded; a lost frame returns before the list is touched.
  EXPECT_EQ(chain->presents_for_testing().size(), 1u);
  EXPECT_EQ(chain->ReadScreen(), PatternFrame(1));

  WriteAndPresent(chain.get(), PatternFrame(3), gfx::Rect(kChainSize));
  EXPECT_EQ(chain->ReadScreen(), PatternFrame(3));
  ASSERT_EQ(chain->presents_for_testing().size(), 2u);
  // Image 0 showed the first frame and image 1 was acquired after it. The failed present did not
  // move on to image 2.
  EXPECT_EQ(chain->presents_for_testing().back().image_index, 1u);
}

// A frame lost before any copy (its pixels could not be made) fails its present as a failed copy
// does; a later copy in the same write brings the frame back.
TEST_F(VulkanSwapChainTest, AFrameLostBeforeAnyCopyIsNotPresented) {
  std::unique_ptr<VulkanSwapChain> chain = MakeChain(device_queue_.get());
  WriteAndPresent(chain.get(), PatternFrame(1), gfx::Rect(kChainSize));
  {
    VulkanSwapChain::ScopedWrite write(chain.get());
    ASSERT_TRUE(write.success());
    // No copy is tried, so the image's begin semaphore is still pending when the next write takes
    // the same image.
    write.FrameLost();
  }
  EXPECT_EQ(chain->PresentBuffer(gfx::Rect(kChainSize)), gfx::SwapResult::FAILED);
  EXPECT_EQ(chain->ReadScreen(), PatternFrame(1));
  {
    VulkanSwapChain::ScopedWrite write(chain.get());
    // Marked lost first and copied after, to show that the copy's result replaces the mark.
    write.FrameLost();
    ASSERT_TRUE(write.CopyFrame(PatternFrame(2).data(), kChainSize.width() * 4));
  }
  EXPECT_EQ(chain->PresentBuffer(gfx::Rect(kChainSize)), gfx::SwapResult::ACK);
  // The copy waits for the begin semaphore left over from the lost frame, so this also shows that
  // the chain was not left stuck.
  EXPECT_EQ(chain->ReadScreen(), PatternFrame(2));
}

TEST_F(VulkanSwapChainTest, CompositorThreadQueueSharesTheDevice) {
  VulkanDeviceQueue shared(implementation_->instance());
  // Hands over the first queue's device and queue handles, so both objects submit to the same
  // VkQueue.
  ASSERT_TRUE(shared.InitializeForCompositorGpuThread(
      device_queue_->GetVulkanPhysicalDevice(), device_queue_->GetVulkanDevice(),
      device_queue_->GetVulkanQueue(), device_queue_->GetVulkanQueueIndex(), {},
      device_queue_->enabled_device_features_2()));
  EXPECT_EQ(shared.GetVulkanQueue(), device_queue_->GetVulkanQueue());

  // Both threads submit to the one queue at once.
  base::Thread thread("compositor-gpu");
  ASSERT_TRUE(thread.Start());
  base::WaitableEvent done;
  std::vector<uint32_t> thread_screen;
  thread.task_runner()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](VulkanDeviceQueue* queue, std::vector<uint32_t>* screen, base::WaitableEvent* done) {
            // Made on the thread that uses it, because a chain's calls are checked against the
            // sequence it was made on.
            auto chain = MakeChain(queue);
            for (uint32_t seed = 10; seed < 16; ++seed)
              WriteAndPresent(chain.get(), PatternFrame(seed), gfx::Rect(kChainSize));
            *screen = chain->ReadScreen();
            // The screen is stored before the signal, so the test may read it once the wait
            // returns.
            done->Signal();
          },
          &shared, &thread_screen, &done));
  std::unique_ptr<VulkanSwapChain> chain = MakeChain(device_queue_.get());
  // The seeds differ from the other thread's 10 to 15, so pixels that ended up in the wrong
  // chain's screen would be noticed.
  for (uint32_t seed = 20; seed < 26; ++seed)
    WriteAndPresent(chain.get(), PatternFrame(seed), gfx::Rect(kChainSize));
  ASSERT_TRUE(done.TimedWait(base::test::kThreadTimeout));
  // The signal comes before the lambda's chain is destroyed. Stopping the thread first lets that
  // chain finish with `shared` while it still exists.
  thread.Stop();
  EXPECT_EQ(chain->ReadScreen(), PatternFrame(25));
  EXPECT_EQ(thread_screen, PatternFrame(15));
}

TEST_F(VulkanSwapChainTest, SurfaceKeepsItsChainUntilTheSizeChanges) {
  base::test::TaskEnvironment task_environment;
  // The window handle is just a number, as no real window is needed here. The last argument is the
  // image count checked at the end.
  VulkanSurface surface(nullptr, reinterpret_cast<HWND>(0x10), VK_FORMAT_B8G8R8A8_UNORM, 2);
  // Reshape must fail until Initialize has succeeded. The two failed calls to Initialize below
  // must not keep the third from working.
  EXPECT_FALSE(surface.Reshape(kChainSize, gfx::OverlayTransform()));
  EXPECT_FALSE(surface.Initialize(nullptr, VulkanSurface::FORMAT_RGBA_32));
  EXPECT_FALSE(surface.Initialize(device_queue_.get(), VulkanSurface::FORMAT_RGB_16));
  ASSERT_TRUE(surface.Initialize(device_queue_.get(), VulkanSurface::FORMAT_RGBA_32));
  // An empty size is refused, and the generation of 1 checked below shows that it did not count as
  // a new chain.
  EXPECT_FALSE(surface.Reshape(gfx::Size(), gfx::OverlayTransform()));
  ASSERT_TRUE(surface.Reshape(kChainSize, gfx::OverlayTransform()));
  // Kept only for comparing before the size changes; the pointer is not used after that.
  VulkanSwapChain* chain = surface.swap_chain();
  ASSERT_TRUE(surface.Reshape(kChainSize, gfx::OverlayTransform()));
  EXPECT_EQ(surface.swap_chain(), chain);
  // The generation is checked along with the pointer, since a new chain could be given the old
  // one's address.
  EXPECT_EQ(surface.swap_chain_generation(), 1u);
  ASSERT_TRUE(surface.Reshape(gfx::Size(8, 8), gfx::OverlayTransform()));
  EXPECT_EQ(surface.swap_chain_generation(), 2u);
  // The new chain has the same image count as asked for in the constructor; only the size differs.
  EXPECT_EQ(surface.swap_chain()->num_images(), 2u);
  EXPECT_EQ(surface.swap_chain()->size(), gfx::Size(8, 8));
}

}  // namespace
}  // namespace gpu
