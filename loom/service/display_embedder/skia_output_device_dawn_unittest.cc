#include "loom/service/display_embedder/skia_output_device_dawn.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/test/task_environment.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/win/fake_window.h"

namespace loom {
namespace {

constexpr gfx::Size kDeviceSize(8, 6);

// The Dawn context the GPU service makes, drawing with the Skia context of a context state of
// its own, as a display's GPU thread has.
class DawnDeviceTestContext {
 public:
  DawnDeviceTestContext() {
    EXPECT_TRUE(
        context_state_->InitializeGrContext(gpu::GpuPreferences(), gpu::GpuDriverBugWorkarounds()));
    EXPECT_TRUE(provider_) << "scripts/setup installs the WebGPU library";
  }

  DawnContextProvider* provider() { return provider_.get(); }

 private:
  base::scoped_refptr<gpu::SharedContextState> context_state_ =
      base::MakeRefCounted<gpu::SharedContextState>(nullptr, nullptr, nullptr, false,
                                                    gpu::SharedContextState::ContextLostCallback(),
                                                    gpu::GrContextType::kDawn, nullptr, false);
  std::unique_ptr<DawnContextProvider> provider_ = DawnContextProvider::Create(
      base::BindRepeating([](gpu::SharedContextState* state) { return state->gr_context(); },
                          base::Unretained(context_state_.get())));
};

class SkiaOutputDeviceDawnTest : public testing::Test {
 protected:
  SkiaOutputDeviceDawnTest() {
    if (!context_.provider()) return;
    device_ = MakeDevice(window_.hwnd());
  }
  ~SkiaOutputDeviceDawnTest() override {
    gl::VSyncProviderWin::SetParametersAvailableForTesting(true);
    // The device hands its latency records to the thread pool as it goes.
    device_.reset();
    task_environment_.RunUntilIdle();
  }

  void SetUp() override { ASSERT_TRUE(device_); }

  std::unique_ptr<SkiaOutputDeviceDawn> MakeDevice(HWND window) {
    return std::make_unique<SkiaOutputDeviceDawn>(
        context_.provider(), window, gfx::SurfaceOrigin::kTopLeft, &memory_tracker_,
        base::BindRepeating(
            [](std::vector<std::string>* events, gpu::SwapBuffersCompleteParams, const gfx::Size&,
               gfx::GpuFenceHandle) { events->push_back("swap completed"); },
            &events_));
  }

  void Reshape(const gfx::Size& size) { Reshape(device_.get(), size); }
  static void Reshape(SkiaOutputDeviceDawn* device, const gfx::Size& size) {
    ASSERT_TRUE(device->Reshape(size, 1.0, gfx::ColorSpace::CreateSRGB(),
                                gfx::BufferFormat::RGBA_8888, gfx::OverlayTransform()));
  }

  // Paints the whole frame in one colour and swaps it.
  void PaintAndSwap(SkiaOutputDeviceDawn* device, SkColor color) {
    std::unique_ptr<SkiaOutputDevice::ScopedPaint> paint = device->BeginScopedPaint(false);
    ASSERT_TRUE(paint);
    paint->GetCanvas()->clear(color);
    paint.reset();
    device->SwapBuffers(base::DoNothing(), OutputSurfaceFrame());
  }

  // What the device's child window shows.
  std::vector<uint32_t> Screen(SkiaOutputDeviceDawn* device, uint32_t* width, uint32_t* height) {
    std::vector<uint32_t> screen;
    EXPECT_TRUE(dawn::ReadWindow(context_.provider()->GetDevice(), device->GetChildWindow(), width,
                                 height, &screen));
    return screen;
  }

  // The feedback arrives in `feedback_` when the device tells it, and the time then in
  // `told_at_`.
  void Swap() {
    device_->SwapBuffers(
        base::BindOnce(
            [](SkiaOutputDeviceDawnTest* test, const gfx::PresentationFeedback& feedback) {
              test->events_.push_back("feedback");
              test->feedback_.push_back(feedback);
              test->told_at_.push_back(base::TimeTicks::Now());
            },
            base::Unretained(this)),
        OutputSurfaceFrame());
  }

  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  FakeWindow window_{kDeviceSize.width(), kDeviceSize.height()};
  DawnDeviceTestContext context_;
  gpu::MemoryTracker memory_tracker_{gpu::CommandBufferId::FromUnsafeValue(1), 0, nullptr};
  std::vector<std::string> events_;
  std::vector<gfx::PresentationFeedback> feedback_;
  std::vector<base::TimeTicks> told_at_;
  std::unique_ptr<SkiaOutputDeviceDawn> device_;
};

// The swap completes at once; its feedback names the window's next vsync when that is known,
// and is told when that vsync comes, never before: a time from the future is a failed
// presentation to the display. Without the window's vsync it is the swap's own time, told at once.
TEST_F(SkiaOutputDeviceDawnTest, FeedbackSnapsToTheNextVSyncAndIsToldThen) {
  Reshape(kDeviceSize);
  constexpr base::TimeDelta kInterval = gl::VSyncProviderWin::kInterval;
  task_environment_.FastForwardBy(kInterval * 10 + base::Microseconds(5));
  const base::TimeTicks swap_time = base::TimeTicks::Now();
  // The first tick after the swap, on the window's vsync grid (timebase zero).
  const base::TimeTicks vsync = swap_time.SnappedToNextTick(base::TimeTicks(), kInterval);
  ASSERT_GT(vsync, swap_time);

  Swap();
  EXPECT_EQ(events_, std::vector<std::string>{"swap completed"});
  task_environment_.FastForwardBy(vsync - swap_time - base::Microseconds(1));
  EXPECT_TRUE(feedback_.empty());
  task_environment_.FastForwardBy(base::Microseconds(1));
  EXPECT_EQ(events_, (std::vector<std::string>{"swap completed", "feedback"}));
  ASSERT_EQ(feedback_.size(), 1u);
  EXPECT_EQ(feedback_[0].timestamp, vsync);
  EXPECT_EQ(told_at_[0], vsync);
  EXPECT_EQ(feedback_[0].interval, kInterval);
  EXPECT_EQ(feedback_[0].flags, uint32_t{3});

  gl::VSyncProviderWin::SetParametersAvailableForTesting(false);
  const base::TimeTicks plain_time = base::TimeTicks::Now();
  Swap();
  ASSERT_EQ(feedback_.size(), 2u);
  EXPECT_EQ(feedback_[1].timestamp, plain_time);
  EXPECT_EQ(feedback_[1].interval, base::TimeDelta());
  EXPECT_EQ(feedback_[1].flags, 0u);
  EXPECT_EQ(dawn::GetSwapChainState(device_->swap_chain_for_testing()).presents, 2);
}

// Swaps within one refresh, and one made once the window's vsync is no longer known, are told
// in swap order when the first one's vsync comes, none with a time after it is told and none
// with a time before the one told for the frame before it.
TEST_F(SkiaOutputDeviceDawnTest, PresentationsAreToldInSwapOrder) {
  Reshape(kDeviceSize);
  constexpr base::TimeDelta kInterval = gl::VSyncProviderWin::kInterval;
  task_environment_.FastForwardBy(kInterval * 3 + base::Microseconds(5));
  const base::TimeTicks vsync =
      base::TimeTicks::Now().SnappedToNextTick(base::TimeTicks(), kInterval);
  Swap();
  task_environment_.FastForwardBy(base::Microseconds(5));
  Swap();
  gl::VSyncProviderWin::SetParametersAvailableForTesting(false);
  const base::TimeTicks plain_time = base::TimeTicks::Now();
  Swap();
  EXPECT_TRUE(feedback_.empty());

  task_environment_.FastForwardUntilNoTasksRemain();
  ASSERT_EQ(feedback_.size(), 3u);
  const std::vector<base::TimeTicks> timestamps = {feedback_[0].timestamp, feedback_[1].timestamp,
                                                   feedback_[2].timestamp};
  // The last swap's own time comes before the vsync told for the frame before it.
  ASSERT_LT(plain_time, vsync);
  EXPECT_TRUE(std::is_sorted(timestamps.begin(), timestamps.end()));
  EXPECT_EQ(timestamps, std::vector<base::TimeTicks>(3, vsync));
  EXPECT_EQ(told_at_, std::vector<base::TimeTicks>(3, vsync));
}

// A reshape makes a new swap chain configured for the new size, and the next frame wraps a
// texture of that size.
TEST_F(SkiaOutputDeviceDawnTest, ReshapeReplacesTheSwapChain) {
  ASSERT_TRUE(device_->GetChildWindow());
  EXPECT_NE(device_->GetChildWindow(), window_.hwnd());
  Reshape(kDeviceSize);
  const WGPUSwapChain first = device_->swap_chain_for_testing();
  Reshape(gfx::Size(4, 2));
  ASSERT_NE(device_->swap_chain_for_testing(), first);
  const dawn::SwapChainState state = dawn::GetSwapChainState(device_->swap_chain_for_testing());
  EXPECT_EQ(state.format, WGPUTextureFormat_BGRA8Unorm);
  EXPECT_EQ(state.usage, 17u);
  EXPECT_EQ(state.width, 4u);
  EXPECT_EQ(state.height, 2u);

  std::unique_ptr<SkiaOutputDevice::ScopedPaint> paint = device_->BeginScopedPaint(false);
  ASSERT_TRUE(paint);
  EXPECT_EQ(paint->sk_surface()->width(), 4);
  EXPECT_EQ(paint->sk_surface()->height(), 2);
}

// What Skia paints is written into the swap chain's texture and, once swapped, is what the
// screen shows, pixel for pixel and upright; each swap shows its own frame.
TEST_F(SkiaOutputDeviceDawnTest, TheScreenShowsThePaintedFrame) {
  Reshape(kDeviceSize);
  for (const SkColor color : {SK_ColorRED, SkColorSetARGB(128, 0, 0, 255)}) {
    SCOPED_TRACE(color);
    std::unique_ptr<SkiaOutputDevice::ScopedPaint> paint = device_->BeginScopedPaint(false);
    ASSERT_TRUE(paint);
    paint->GetCanvas()->clear(color);
    SkPaint green;
    green.setColor(SK_ColorGREEN);
    paint->GetCanvas()->drawRect(SkRect::MakeXYWH(1, 2, 3, 1), green);
    paint.reset();
    Swap();

    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> screen = Screen(device_.get(), &width, &height);
    ASSERT_EQ(width, static_cast<uint32_t>(kDeviceSize.width()));
    ASSERT_EQ(height, static_cast<uint32_t>(kDeviceSize.height()));
    for (int y = 0; y < kDeviceSize.height(); ++y) {
      for (int x = 0; x < kDeviceSize.width(); ++x) {
        const bool in_rect = x >= 1 && x < 4 && y == 2;
        ASSERT_EQ(screen[y * kDeviceSize.width() + x],
                  SkPreMultiplyColor(in_rect ? SK_ColorGREEN : color))
            << x << "," << y;
      }
    }
  }
}

// Two displays drawing with the one Dawn device each present into their own child window's
// screen: neither overwrites the other's.
TEST_F(SkiaOutputDeviceDawnTest, TwoDisplaysKeepTheirOwnScreens) {
  FakeWindow other_window(kDeviceSize.width(), kDeviceSize.height());
  std::unique_ptr<SkiaOutputDeviceDawn> other = MakeDevice(other_window.hwnd());
  Reshape(kDeviceSize);
  Reshape(other.get(), kDeviceSize);
  PaintAndSwap(device_.get(), SK_ColorRED);
  PaintAndSwap(other.get(), SK_ColorBLUE);
  uint32_t width = 0, height = 0;
  for (const uint32_t pixel : Screen(device_.get(), &width, &height))
    ASSERT_EQ(pixel, SkPreMultiplyColor(SK_ColorRED));
  for (const uint32_t pixel : Screen(other.get(), &width, &height))
    ASSERT_EQ(pixel, SkPreMultiplyColor(SK_ColorBLUE));
  other.reset();
  task_environment_.RunUntilIdle();
}

}  // namespace
}  // namespace loom
