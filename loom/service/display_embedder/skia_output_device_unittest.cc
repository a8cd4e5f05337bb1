/*
 * Tests the swap bookkeeping of the base output device through a fake whose presents finish on
 * demand. SwapBuffers starts a swap and queues its frame, and Present later finishes the oldest
 * one, which lets a test look at the state in between. Results come back on two paths: the
 * completion callback fills a list in the fixture, while each swap's presentation feedback goes to
 * a list owned by the test. The whole suite runs both with and without a task environment.
 */
#include "loom/service/display_embedder/skia_output_device.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"

namespace loom {
namespace {

// The parts of a completed swap that the tests compare, copied out of the callback's arguments.
struct Completion {
  uint64_t swap_id;
  gfx::SwapResult result;
  gfx::SwapTimings timings;
  gfx::Size size;
};

// A device whose presents complete only when the test says so.
class FakeDevice : public SkiaOutputDevice {
 public:
  // The completion list is bound as a raw pointer and has to outlive the device. The context is
  // null, as these tests draw only on a raster surface.
  FakeDevice(gpu::MemoryTracker* tracker, std::vector<Completion>* completions)
      : SkiaOutputDevice(nullptr, tracker,
                         base::BindRepeating(
                             [](std::vector<Completion>* completions,
                                gpu::SwapBuffersCompleteParams params, const gfx::Size& size,
                                gfx::GpuFenceHandle) {
                               completions->push_back({params.swap_response.swap_id,
                                                       params.swap_response.result,
                                                       params.swap_response.timings, size});
                             },
                             completions)) {}

  bool Reshape(const gfx::Size&, double, const gfx::ColorSpace&, gfx::BufferFormat,
               gfx::OverlayTransform) override {
    return true;
  }
  void SwapBuffers(PresentationCallback feedback, OutputSurfaceFrame frame) override {
    // The swap is opened before its frame is queued, and frames leave from the front, so the order
    // of frames_ matches the order in which swaps were started.
    StartSwapBuffers(std::move(feedback));
    frames_.push_back(std::move(frame));
  }
  // Completes the oldest present with `result`.
  void Present(gfx::SwapResult result) {
    // Needs a queued frame: calling front() on an empty vector is undefined, so every Present must
    // follow a SwapBuffers of its own.
    OutputSurfaceFrame frame = std::move(frames_.front());
    frames_.erase(frames_.begin());
    // Copied first because the frame is moved away in the call below.
    const gfx::Size size = frame.size;
    FinishSwapBuffers(gfx::SwapCompletionResult(result), size, std::move(frame));
  }

  SkSurface* BeginPaint(bool, std::vector<GrBackendSemaphore>* end_semaphores) override {
    // An unset surface_ plays the part of a paint that cannot begin. Otherwise the caller gets a
    // borrowed pointer and surface_ keeps the ownership.
    if (!surface_) return nullptr;
    end_semaphores->emplace_back();
    return surface_.get();
  }
  void EndPaint() override { ++end_paints; }

  sk_sp<SkSurface> surface_;
  int end_paints = 0;

 private:
  std::vector<OutputSurfaceFrame> frames_;
};

// The width serves as a tag that tells frames apart in the completions. The one latency entry
// gives the latency report something to carry.
OutputSurfaceFrame Frame(int width) {
  OutputSurfaceFrame frame;
  frame.size = gfx::Size(width, 1);
  frame.latency_info.emplace_back();
  return frame;
}

class SkiaOutputDeviceTest : public testing::TestWithParam<bool> {
 protected:
  SkiaOutputDeviceTest() {
    // The environment is set up before the device, so it is already in place for whatever the
    // device does from its construction on.
    if (GetParam()) environment_.emplace(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
    device_ = std::make_unique<FakeDevice>(&memory_tracker_, &completions_);
  }
  ~SkiaOutputDeviceTest() override {
    // Destroying the device first lets the run below finish tasks it left behind while the tracker
    // and the lists still exist. Member destruction alone would not run them at this point.
    device_.reset();
    if (environment_) environment_->RunUntilIdle();
  }

  // The list is bound as a raw pointer, so a test must finish its swaps before its list goes out
  // of scope.
  SkiaOutputDevice::PresentationCallback Feedback(
      std::vector<gfx::PresentationFeedback>* feedbacks) {
    return base::BindOnce(
        [](std::vector<gfx::PresentationFeedback>* feedbacks,
           const gfx::PresentationFeedback& feedback) { feedbacks->push_back(feedback); },
        feedbacks);
  }

  // With a thread pool, latency reports go there; without, they are made in place.
  std::optional<base::test::TaskEnvironment> environment_;
  gpu::MemoryTracker memory_tracker_{gpu::CommandBufferId::FromUnsafeValue(1), 0, nullptr};
  std::vector<Completion> completions_;
  std::unique_ptr<FakeDevice> device_;
};

TEST_P(SkiaOutputDeviceTest, SkippedSwapWithNothingPendingCompletesAtOnce) {
  std::vector<gfx::PresentationFeedback> feedbacks;
  device_->SwapBuffersSkipped(Feedback(&feedbacks), Frame(3));
  ASSERT_EQ(completions_.size(), 1u);
  EXPECT_EQ(completions_[0].swap_id, 1u);
  EXPECT_EQ(completions_[0].result, gfx::SwapResult::SKIPPED);
  EXPECT_EQ(completions_[0].size, gfx::Size(3, 1));
  ASSERT_EQ(feedbacks.size(), 1u);
  EXPECT_EQ(feedbacks[0].flags, gfx::PresentationFeedback::kFailure);
  // No present took place, so the feedback is stamped with the start of the swap.
  EXPECT_EQ(feedbacks[0].timestamp, completions_[0].timings.swap_start);
}

TEST_P(SkiaOutputDeviceTest, SkippedSwapsWaitBehindARealSwapInOrder) {
  std::vector<gfx::PresentationFeedback> feedbacks;
  device_->SwapBuffers(Feedback(&feedbacks), Frame(1));
  device_->SwapBuffersSkipped(Feedback(&feedbacks), Frame(2));
  device_->SwapBuffersSkipped(Feedback(&feedbacks), Frame(3));
  // Swap 1 is still pending, so skips 2 and 3 are held back. The single Present below then
  // releases all three, with widths 1, 2 and 3 matching their ids.
  EXPECT_TRUE(completions_.empty());
  device_->Present(gfx::SwapResult::ACK);
  ASSERT_EQ(completions_.size(), 3u);
  for (uint64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(completions_[i].swap_id, i + 1);
    EXPECT_EQ(completions_[i].size, gfx::Size(static_cast<int>(i) + 1, 1));
  }
  EXPECT_EQ(completions_[1].result, gfx::SwapResult::SKIPPED);
  EXPECT_EQ(completions_[2].result, gfx::SwapResult::SKIPPED);
  ASSERT_EQ(feedbacks.size(), 3u);
  EXPECT_EQ(feedbacks[0].flags, 0u);
  EXPECT_EQ(feedbacks[2].flags, gfx::PresentationFeedback::kFailure);
  // A real swap started after them gets the next id.
  device_->SwapBuffers(Feedback(&feedbacks), Frame(4));
  device_->Present(gfx::SwapResult::ACK);
  EXPECT_EQ(completions_.back().swap_id, 4u);
}

TEST_P(SkiaOutputDeviceTest, OnlyAnAckedSwapHasNoFailureFlag) {
  const struct {
    gfx::SwapResult result;
    uint32_t flags;
  } kCases[] = {{gfx::SwapResult::ACK, 0u},
                {gfx::SwapResult::FAILED, gfx::PresentationFeedback::kFailure},
                {gfx::SwapResult::NAK_RECREATE_BUFFERS, gfx::PresentationFeedback::kFailure}};
  for (const auto& c : kCases) {
    // The feedback list is new in each round while completions_ keeps growing, hence back() for
    // the latest completion.
    std::vector<gfx::PresentationFeedback> feedbacks;
    device_->SwapBuffers(Feedback(&feedbacks), Frame(1));
    device_->Present(c.result);
    ASSERT_EQ(feedbacks.size(), 1u);
    EXPECT_EQ(feedbacks[0].flags, c.flags);
    EXPECT_EQ(completions_.back().result, c.result);
  }
}

TEST_P(SkiaOutputDeviceTest, DrawTimingsGoToTheNextSwapOnly) {
  // Three different nonzero times, so that a mixed-up field would show and none equals the null
  // time.
  const base::TimeTicks scheduled = base::TimeTicks() + base::Milliseconds(1);
  const base::TimeTicks started = base::TimeTicks() + base::Milliseconds(2);
  const base::TimeTicks ready = base::TimeTicks() + base::Milliseconds(3);
  device_->RecordDrawTimings(scheduled, started);
  device_->RecordTaskReadyTime(ready);
  device_->SwapBuffers({}, Frame(1));
  // Both swaps start before either is presented: the first takes the recorded times with it and
  // the second must find none left.
  device_->SwapBuffers({}, Frame(1));
  device_->Present(gfx::SwapResult::ACK);
  device_->Present(gfx::SwapResult::ACK);
  ASSERT_EQ(completions_.size(), 2u);
  EXPECT_EQ(completions_[0].timings.compositor_scheduled_draw, scheduled);
  EXPECT_EQ(completions_[0].timings.gpu_started_draw, started);
  EXPECT_EQ(completions_[0].timings.gpu_task_ready, ready);
  EXPECT_FALSE(completions_[0].timings.swap_end.is_null());
  EXPECT_TRUE(completions_[1].timings.compositor_scheduled_draw.is_null());
  EXPECT_TRUE(completions_[1].timings.gpu_started_draw.is_null());
  EXPECT_TRUE(completions_[1].timings.gpu_task_ready.is_null());
}

TEST_P(SkiaOutputDeviceTest, PaintScopeEndsThePaintOnlyWhenASurfaceWasGiven) {
  EXPECT_EQ(device_->BeginScopedPaint(false), nullptr);
  // A paint that never began must not be ended, so the counter stays at 0.
  EXPECT_EQ(device_->end_paints, 0);
  device_->surface_ = SkSurface::MakeRasterN32Premul(4, 4);
  {
    std::unique_ptr<SkiaOutputDevice::ScopedPaint> paint = device_->BeginScopedPaint(false);
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->sk_surface(), device_->surface_.get());
    EXPECT_NE(paint->GetCanvas(), nullptr);
    bool finished = false;
    static_cast<void>(
        paint->Flush(nullptr, {}, base::BindOnce([](bool* f) { *f = true; }, &finished)));
    device_->Submit(false, base::BindOnce([] {}));
    EXPECT_TRUE(finished);
    // Flushing and submitting leave the paint open; it ends when the scope object is destroyed,
    // which takes the counter to 1.
    EXPECT_EQ(device_->end_paints, 0);
  }
  EXPECT_EQ(device_->end_paints, 1);
}

// Runs every test twice: false leaves environment_ empty and true creates it.
INSTANTIATE_TEST_SUITE_P(ThreadPool, SkiaOutputDeviceTest, testing::Bool());

}  // namespace
}  // namespace loom
