/*
 * Runs the Vulkan output device against a fake window and checks what the swap chain shows, which
 * damage is reported and when completions arrive. The fixture owns the context, the memory tracker
 * and the list that the device's completion callback appends to. A test makes the device and
 * reshapes it to get a swap chain; for a frame it then opens a scoped paint, submits, closes the
 * paint and posts the rectangle to present. The task environment is run before the completion of a
 * non-empty present is read.
 */
#include "loom/service/display_embedder/skia_output_device_vulkan.h"

#include <memory>
#include <optional>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/output/vulkan_in_process_context_provider.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/test/task_environment.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/win/fake_window.h"
#include "testing/gpu/vulkan_test_support.h"

namespace loom {
namespace {

constexpr gfx::Size kVulkanSize(40, 30);

// The Vulkan context on the CPU driver, drawing with the Skia context of a context state of its
// own, as a display's GPU thread has.
class VulkanDeviceTestContext {
 public:
  // The fixture holds this object as a member, so it is built before SetUp() decides whether to
  // skip. EXPECT is used because the ASSERT macros return, which a constructor does not allow.
  VulkanDeviceTestContext() {
    EXPECT_TRUE(
        context_state_->InitializeGrContext(gpu::GpuPreferences(), gpu::GpuDriverBugWorkarounds()));
    // The callback holds the context state as a raw pointer, so the state has to stay alive for as
    // long as the provider may call it.
    provider_ = VulkanInProcessContextProvider::Create(
        gpu::GetTestVulkanImplementation(), 0, 0, nullptr, base::Seconds(15),
        base::BindRepeating([](gpu::SharedContextState* state) { return state->gr_context(); },
                            base::Unretained(context_state_.get())));
  }

  VulkanInProcessContextProvider* provider() { return provider_.get(); }

 private:
  // Declared before provider_, so it is ready when the constructor body runs and is released after
  // the provider's reference.
  base::scoped_refptr<gpu::SharedContextState> context_state_ =
      base::MakeRefCounted<gpu::SharedContextState>(nullptr, nullptr, nullptr, false,
                                                    gpu::SharedContextState::ContextLostCallback(),
                                                    gpu::GrContextType::kVulkan, nullptr, false);
  base::scoped_refptr<VulkanInProcessContextProvider> provider_;
};

class SkiaOutputDeviceVulkanTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!gpu::GetTestVulkanImplementation()) GTEST_SKIP() << gpu::kNoVulkanDriverMessage;
    ASSERT_TRUE(context_.provider());
  }

  ~SkiaOutputDeviceVulkanTest() override {
    // The device hands its latency records to the thread pool as it goes.
    device_.reset();
    // Run after the reset, so that tasks posted while the device was being destroyed also run
    // while the fixture's members still exist.
    task_environment_.RunUntilIdle();
  }

  // A failed assertion in this helper or in Reshape() returns from the helper only; the test body
  // goes on.
  void MakeDevice() {
    // The callback appends through a raw pointer to completions_, which is declared before device_
    // and so outlives it.
    device_ = SkiaOutputDeviceVulkan::Create(
        context_.provider(), window_.hwnd(), &memory_tracker_,
        base::BindRepeating([](std::vector<gpu::SwapBuffersCompleteParams>* completions,
                               gpu::SwapBuffersCompleteParams params, const gfx::Size&,
                               gfx::GpuFenceHandle) { completions->push_back(std::move(params)); },
                            &completions_));
    ASSERT_TRUE(device_);
  }

  void Reshape(const gfx::Size& size) {
    ASSERT_TRUE(device_->Reshape(size, 1.0, gfx::ColorSpace::CreateSRGB(),
                                 gfx::BufferFormat::RGBA_8888, gfx::OverlayTransform()));
  }

  // Needs a device that has been reshaped. Ask again after each Reshape() instead of keeping the
  // pointer, since a new size brings a new swap chain.
  gpu::VulkanSwapChain* swap_chain() { return device_->vulkan_surface_for_testing()->swap_chain(); }

  // Paints a frame, submits it and presents `rect`; returns the damage its completion reported.
  std::optional<gfx::Rect> PresentFrame(const gfx::Rect& rect) {
    std::unique_ptr<SkiaOutputDevice::ScopedPaint> paint = device_->BeginScopedPaint(false);
    EXPECT_TRUE(paint);
    device_->Submit(false, base::DoNothing());
    paint.reset();
    const size_t before = completions_.size();
    device_->PostSubBuffer(rect, base::DoNothing(), OutputSurfaceFrame());
    task_environment_.RunUntilIdle();
    EXPECT_EQ(completions_.size(), before + 1);
    // The EXPECT above does not stop the function, and back() on an empty vector is undefined. An
    // empty optional equals no rectangle, so the caller's comparison fails too.
    if (completions_.size() != before + 1) return std::nullopt;
    return completions_.back().frame_buffer_damage_area;
  }

  // Declared first, so it is destroyed last, after whatever may still post tasks to it.
  base::test::TaskEnvironment task_environment_;
  FakeWindow window_{kVulkanSize.width(), kVulkanSize.height()};
  VulkanDeviceTestContext context_;
  gpu::MemoryTracker memory_tracker_{gpu::CommandBufferId::FromUnsafeValue(1), 0, nullptr};
  std::vector<gpu::SwapBuffersCompleteParams> completions_;
  std::unique_ptr<SkiaOutputDeviceVulkan> device_;
};

TEST_F(SkiaOutputDeviceVulkanTest, CreateFailsWithoutASurface) {
  EXPECT_FALSE(SkiaOutputDeviceVulkan::Create(context_.provider(), nullptr, &memory_tracker_,
                                              base::DoNothing()));
}

// The frame Skia drew is what the presented image shows, pixel for pixel.
TEST_F(SkiaOutputDeviceVulkanTest, PresentShowsTheDrawnFrame) {
  MakeDevice();
  Reshape(kVulkanSize);
  // The second colour differs from the first, so a screen still showing the earlier frame would
  // fail.
  for (const SkColor color : {SK_ColorRED, SK_ColorBLUE}) {
    std::unique_ptr<SkiaOutputDevice::ScopedPaint> paint = device_->BeginScopedPaint(false);
    ASSERT_TRUE(paint);
    paint->GetCanvas()->clear(color);
    SkPaint green;
    green.setColor(SK_ColorGREEN);
    paint->GetCanvas()->drawRect(SkRect::MakeXYWH(3, 4, 10, 7), green);
    SkBitmap frame;
    // Taking the surface's own image info means readPixels() converts nothing, and the bitmap's
    // words can be compared directly with the screen's.
    ASSERT_TRUE(frame.tryAllocPixels(paint->sk_surface()->imageInfo()));
    device_->Submit(false, base::DoNothing());
    ASSERT_TRUE(paint->sk_surface()->readPixels(frame.pixmap(), 0, 0));
    paint.reset();
    device_->PostSubBuffer(gfx::Rect(kVulkanSize), base::DoNothing(), OutputSurfaceFrame());
    task_environment_.RunUntilIdle();
    ASSERT_EQ(completions_.back().swap_response.result, gfx::SwapResult::ACK);

    const std::vector<uint32_t> screen = swap_chain()->ReadScreen();
    ASSERT_EQ(screen.size(), static_cast<size_t>(kVulkanSize.GetArea()));
    EXPECT_EQ(screen[0], SkPreMultiplyColor(color));
    // Index 5 * 40 + 4 = 204 is the pixel (4, 5), inside the green rectangle, which covers columns
    // 3 to 12 and rows 4 to 10. In an upside-down image the row there would be 24, which is not
    // green.
    EXPECT_EQ(screen[5 * kVulkanSize.width() + 4], SkPreMultiplyColor(SK_ColorGREEN));
    for (int y = 0; y < kVulkanSize.height(); ++y) {
      for (int x = 0; x < kVulkanSize.width(); ++x)
        ASSERT_EQ(screen[y * kVulkanSize.width() + x], *frame.getAddr32(x, y)) << x << "," << y;
    }
  }
}

// Each image's damage is what was presented since it was last drawn: after partial presents
// A, B, C into images 0, 1, 2 the damage of image 0, acquired next, is B ∪ C.
TEST_F(SkiaOutputDeviceVulkanTest, DamageIsWhatTheNextImageMissed) {
  MakeDevice();
  Reshape(kVulkanSize);
  // The frames below are drawn into images 2, 0, 1, 2, 0, and each completion reports the damage
  // of the image acquired next, not of the one just presented.
  swap_chain()->SetAcquireOrderForTesting({2, 0, 1});
  const gfx::Rect whole(kVulkanSize);
  const gfx::Rect a(0, 0, 5, 5), b(10, 10, 5, 5), c(20, 0, 5, 5);

  EXPECT_EQ(PresentFrame(whole), whole) << "image 0 was never drawn";
  EXPECT_EQ(PresentFrame(a), whole) << "image 1 was never drawn";
  // Image 2 is next and holds the whole first frame, so it misses A and B. The union is their
  // bounding rectangle, (0, 0, 15, 15).
  EXPECT_EQ(PresentFrame(b), gfx::UnionRects(a, b));
  // Every image has its surface now, sized as the driver allocated the image.
  const uint64_t three_images = memory_tracker_.GetSize();
  // That is 3 * 4 * 1200 = 14400 bytes, a lower bound because a driver may allocate more than the
  // pixels need.
  EXPECT_GE(three_images, uint64_t{3} * 4 * kVulkanSize.GetArea());
  EXPECT_EQ(PresentFrame(c), gfx::UnionRects(b, c));
  // Image 1 last drew B: it misses C and the A just drawn.
  EXPECT_EQ(PresentFrame(a), gfx::UnionRects(c, a));
  // One image surface per image, made once.
  EXPECT_EQ(memory_tracker_.GetSize(), three_images);
}

// After a new swap chain every image stays wholly damaged until a whole-image present.
TEST_F(SkiaOutputDeviceVulkanTest, NewSwapChainIgnoresPartialPresents) {
  MakeDevice();
  Reshape(kVulkanSize);
  const gfx::Rect whole(kVulkanSize);
  EXPECT_EQ(PresentFrame(gfx::Rect(0, 0, 5, 5)), whole);
  EXPECT_EQ(PresentFrame(gfx::Rect(0, 0, 5, 5)), whole);
  // With three images in turn, the next one has already taken the first present. Were partial
  // presents counted, its damage would be (0, 0, 5, 5); it is still the whole image.
  EXPECT_EQ(PresentFrame(gfx::Rect(0, 0, 5, 5)), whole);
  EXPECT_EQ(PresentFrame(gfx::Rect(0, 0, 5, 5)), whole);
  EXPECT_EQ(PresentFrame(whole), whole);
  // The next image has not been drawn since the whole-image present and so missed all of it.
  EXPECT_EQ(PresentFrame(gfx::Rect(0, 0, 5, 5)), whole);
  // The image that took the whole-image present comes round again. It missed (0, 0, 5, 5) and (1,
  // 1, 5, 5), whose bounding rectangle is (0, 0, 6, 6).
  EXPECT_EQ(PresentFrame(gfx::Rect(1, 1, 5, 5)), gfx::Rect(0, 0, 6, 6));

  // A new size is a new swap chain: the rule applies again.
  Reshape(gfx::Size(20, 10));
  // The old images' surfaces are gone, and a new one is counted only once its image is painted.
  EXPECT_EQ(memory_tracker_.GetSize(), 0u);
  EXPECT_EQ(PresentFrame(gfx::Rect(0, 0, 5, 5)), gfx::Rect(0, 0, 20, 10));
}

TEST_F(SkiaOutputDeviceVulkanTest, FailedPresentDamagesTheWholeImage) {
  MakeDevice();
  Reshape(kVulkanSize);
  EXPECT_EQ(PresentFrame(gfx::Rect(kVulkanSize)), gfx::Rect(kVulkanSize));
  EXPECT_EQ(PresentFrame(gfx::Rect(0, 0, 5, 5)), gfx::Rect(kVulkanSize));
  // The image of the first present is next and missed two equal rectangles. This is the partial
  // damage that the failure below must widen.
  EXPECT_EQ(PresentFrame(gfx::Rect(0, 0, 5, 5)), gfx::Rect(0, 0, 5, 5));
  device_->vulkan_surface_for_testing()->SetPresentFailsForTesting(true);
  // Without the failure this would again be (0, 0, 5, 5), so the whole image here comes from the
  // failed present alone.
  EXPECT_EQ(PresentFrame(gfx::Rect(0, 0, 5, 5)), gfx::Rect(kVulkanSize));
  EXPECT_EQ(completions_.back().swap_response.result, gfx::SwapResult::FAILED);
}

// A frame the device could not read back never reaches its image: its swap fails and the screen
// keeps the last frame shown, until a frame gets through again.
TEST_F(SkiaOutputDeviceVulkanTest, AFrameThatCannotBeReadIsNotPresented) {
  MakeDevice();
  Reshape(kVulkanSize);
  // Unlike PresentFrame(), this fills the frame with a known colour, so the screen can tell which
  // frame got through. It leaves the checking of the completion to the caller.
  const auto present_cleared = [&](SkColor color) {
    std::unique_ptr<SkiaOutputDevice::ScopedPaint> paint = device_->BeginScopedPaint(false);
    ASSERT_TRUE(paint);
    paint->GetCanvas()->clear(color);
    device_->Submit(false, base::DoNothing());
    paint.reset();
    device_->PostSubBuffer(gfx::Rect(kVulkanSize), base::DoNothing(), OutputSurfaceFrame());
    task_environment_.RunUntilIdle();
  };
  const auto screen_shows = [&](SkColor color) {
    return swap_chain()->ReadScreen() ==
           std::vector<uint32_t>(kVulkanSize.GetArea(), SkPreMultiplyColor(color));
  };
  present_cleared(SK_ColorRED);
  ASSERT_EQ(completions_.back().swap_response.result, gfx::SwapResult::ACK);

  device_->SetFrameReadsFailForTesting(true);
  present_cleared(SK_ColorBLUE);
  EXPECT_EQ(completions_.back().swap_response.result, gfx::SwapResult::FAILED);
  EXPECT_EQ(completions_.back().frame_buffer_damage_area, gfx::Rect(kVulkanSize));
  // Still the red frame's present alone: the blue frame was stopped before the swap chain was
  // asked to present.
  EXPECT_EQ(swap_chain()->presents_for_testing().size(), 1u);
  EXPECT_TRUE(screen_shows(SK_ColorRED));

  device_->SetFrameReadsFailForTesting(false);
  present_cleared(SK_ColorGREEN);
  EXPECT_EQ(completions_.back().swap_response.result, gfx::SwapResult::ACK);
  EXPECT_TRUE(screen_shows(SK_ColorGREEN));
}

TEST_F(SkiaOutputDeviceVulkanTest, EmptyPresentCompletesAtOnce) {
  MakeDevice();
  Reshape(kVulkanSize);
  EXPECT_EQ(PresentFrame(gfx::Rect(kVulkanSize)), gfx::Rect(kVulkanSize));
  std::unique_ptr<SkiaOutputDevice::ScopedPaint> paint = device_->BeginScopedPaint(false);
  paint.reset();
  device_->PostSubBuffer(gfx::Rect(), base::DoNothing(), OutputSurfaceFrame());
  // The task environment has not run since the call, so the second completion must have been
  // delivered inside PostSubBuffer() itself.
  ASSERT_EQ(completions_.size(), 2u);
  EXPECT_EQ(completions_.back().frame_buffer_damage_area, gfx::Rect());
  EXPECT_EQ(swap_chain()->presents_for_testing().size(), 1u);
}

TEST_F(SkiaOutputDeviceVulkanTest, SubmitMovesTheImageToThePresentLayout) {
  MakeDevice();
  Reshape(kVulkanSize);
  std::unique_ptr<SkiaOutputDevice::ScopedPaint> paint = device_->BeginScopedPaint(false);
  ASSERT_TRUE(paint);
  // The target is fetched before Submit() but its image info is read afterwards, so the layout
  // seen below is the one the submission left.
  GrBackendRenderTarget* target = paint->sk_surface()->backendRenderTarget();
  ASSERT_TRUE(target);
  device_->Submit(false, base::DoNothing());
  GrVkImageInfo info;
  ASSERT_TRUE(target->getVkImageInfo(&info));
  // Vulkan requires an image to be in this layout when it is queued for presentation.
  EXPECT_EQ(info.fImageLayout, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
  // Reshape() asked for RGBA_8888, yet the image is BGRA; the Skia colour type has to agree with
  // the image, or red and blue would be swapped.
  EXPECT_EQ(info.fFormat, VK_FORMAT_B8G8R8A8_UNORM);
  EXPECT_EQ(paint->sk_surface()->imageInfo().colorType(), kBGRA_8888_SkColorType);
}

TEST_F(SkiaOutputDeviceVulkanTest, PaintFlushFinishesOnceAfterItsWork) {
  MakeDevice();
  Reshape(kVulkanSize);
  std::unique_ptr<SkiaOutputDevice::ScopedPaint> paint = device_->BeginScopedPaint(false);
  ASSERT_TRUE(paint);
  int runs = 0;
  EXPECT_EQ(
      paint->Flush(context_.provider(), {}, base::BindOnce([](int* runs) { ++*runs; }, &runs)),
      GrSemaphoresSubmitted::kYes);
  // Flushing only records the work. The callback waits for the submission and for a poll that
  // finds the work finished.
  EXPECT_EQ(runs, 0);
  device_->Submit(false, base::DoNothing());
  context_.provider()->GetGrContext()->checkAsyncWorkCompletion();
  // A second poll must not report the same work again, so the count stays at one.
  context_.provider()->GetGrContext()->checkAsyncWorkCompletion();
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace loom
