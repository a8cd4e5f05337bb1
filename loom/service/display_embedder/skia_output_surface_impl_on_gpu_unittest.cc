/*
 * Tests the GPU-thread half of the Skia output surface by driving it directly over a real shared
 * GL context, with a fake in place of the GPU service. Work meant for the compositor thread and
 * delayed GPU work is queued in the fake and runs only when a test asks, so a test can look at the
 * state before and after delivery. The base fixture covers creation and context loss, a second one
 * swaps through a recording device, and a third copies a patterned pass and compares the results
 * with computed pixels and BT.709 samples.
 */
#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display_embedder/skia_output_device_gl.h"
#include "loom/service/display_embedder/skia_output_device_offscreen.h"
#include "loom/service/display_embedder/skia_output_device_webview.h"
#include "platform/base/bind.h"
#include "platform/base/debug/crash_logging.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/copy_output/blit_request.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_factory.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_skia.h"
#include "platform/gpu/sync_token.h"
#include "platform/skia/ext/image_operations.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_deferred_display_list.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_surface.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"

namespace loom {
namespace {

// Each recorded loss adds one sample whose value is its ContextLostReason, so a total of one means
// the loss was recorded once.
constexpr char kHistogram[] = "GPU.ContextLost.DisplayCompositor";

// The GPU service's side as the GPU half sees it, on the test's thread: a context state over
// the binary's real GL context, the GL surface the test chooses, and the tasks the GPU half
// posts to the compositor thread, kept for the test to run.
class FakeDependency : public SkiaOutputSurfaceDependency {
 public:
  // A null surface is allowed and stands for a GL surface that could not be made. Setting up the
  // context state is checked with CHECK, so a failure there ends the whole binary and not just one
  // test.
  FakeDependency(bool offscreen, base::scoped_refptr<gl::GLSurface> surface)
      : offscreen_(offscreen), surface_(std::move(surface)) {
    gl::SharedGLContext* shared = gl::SharedGLContext::Get();
    context_state_ = base::MakeRefCounted<gpu::SharedContextState>(
        shared->share_group(), shared->surface(), shared->context(), false,
        gpu::SharedContextState::ContextLostCallback(), gpu::GrContextType::kGL, nullptr, false);
    CHECK(context_state_->InitializeGL(
        gpu::GpuPreferences(),
        base::MakeRefCounted<gpu::gles2::FeatureInfo>(workarounds_, gpu::GpuFeatureInfo())));
    CHECK(context_state_->InitializeGrContext(gpu::GpuPreferences(), workarounds_));
  }

  std::unique_ptr<gpu::SingleTaskSequence> CreateSequence() override { return nullptr; }
  gpu::SharedImageManager* GetSharedImageManager() override { return &shared_image_manager_; }
  gpu::SyncPointManager* GetSyncPointManager() override { return &sync_point_manager_; }
  const gpu::GpuDriverBugWorkarounds& GetGpuDriverBugWorkarounds() override { return workarounds_; }
  // The GPU half, the test's image factory and ReadImage all share this one context state, which
  // lets an image drawn by one of them be read by another.
  base::scoped_refptr<gpu::SharedContextState> GetSharedContextState() override {
    return context_state_;
  }
  const gpu::GpuPreferences& GetGpuPreferences() override { return preferences_; }
  const gpu::GpuFeatureInfo& GetGpuFeatureInfo() override { return feature_info_; }
  gpu::raster::GrShaderCache* GetGrShaderCache() override { return nullptr; }
  // Without a Vulkan or Dawn provider, and with a context state of type kGL, the GPU half runs on
  // GL.
  VulkanContextProvider* GetVulkanContextProvider() override { return nullptr; }
  DawnContextProvider* GetDawnContextProvider() override { return nullptr; }
  gpu::MailboxManager* GetMailboxManager() override { return &mailbox_manager_; }
  gpu::ImageFactory* GetGpuImageFactory() override { return nullptr; }
  bool IsOffscreen() override { return offscreen_; }
  gpu::SurfaceHandle GetSurfaceHandle() override { return gpu::kNullSurfaceHandle; }
  // Hands back the constructor's surface whatever format is asked for, so a test decides through
  // it which output device, if any, the GPU half can make.
  base::scoped_refptr<gl::GLSurface> CreateGLSurface(
      base::WeakPtr<gpu::ImageTransportSurfaceDelegate>, gl::GLSurfaceFormat) override {
    return surface_;
  }
  base::ScopedClosureRunner CacheGLSurface(gl::GLSurface*) override {
    return base::ScopedClosureRunner();
  }
  // Queued and not run, so a test can show that nothing reaches the compositor side before
  // RunPostedTasks.
  void PostTaskToClientThread(base::OnceClosure closure) override {
    posted_.push_back(std::move(closure));
  }
  void ScheduleGrContextCleanup() override {}
  // Here the delayed tasks are the GPU half's checks for finished reads. The delay is dropped: a
  // check runs when RunDelayedTasks is called.
  void ScheduleDelayedGPUTaskFromGPUThread(base::OnceClosure task) override {
    delayed_.push_back(std::move(task));
  }
  void DidCreateAcceleratedSurfaceChildWindow(gpu::SurfaceHandle, gpu::SurfaceHandle) override {}
  // Kept so that a test can report a loss through a registered context, as another user of the GPU
  // would, and can see that destruction unregisters it.
  void RegisterDisplayContext(gpu::DisplayContext* display_context) override {
    display_contexts_.push_back(display_context);
  }
  void UnregisterDisplayContext(gpu::DisplayContext* display_context) override {
    std::erase(display_contexts_, display_context);
  }
  void DidLoseContext(gpu::error::ContextLostReason reason, const GURL&) override {
    lost_reasons_.push_back(reason);
  }
  base::TimeDelta GetGpuBlockedTimeSinceLastSwap() override { return base::TimeDelta(); }
  bool NeedsSupportForExternalStencil() override { return external_stencil; }

  // Whether the window keeps a stencil of its own.
  bool external_stencil = false;

  void RunPostedTasks() {
    // The queue is moved out first, so a task posted by a running task lands in posted_ and waits
    // for the next call and does not disturb this loop. The clear() is needed because a moved-from
    // vector has no guaranteed contents.
    std::vector<base::OnceClosure> posted = std::move(posted_);
    posted_.clear();
    for (base::OnceClosure& task : posted) std::move(task).Run();
  }

  // Runs the delayed GPU tasks scheduled so far; returns how many ran.
  size_t RunDelayedTasks() {
    // Moved out as in RunPostedTasks. A check that schedules another is therefore not run or
    // counted in this call, which lets a caller tell one round of polling from the next.
    std::vector<base::OnceClosure> delayed = std::move(delayed_);
    delayed_.clear();
    for (base::OnceClosure& task : delayed) std::move(task).Run();
    return delayed.size();
  }

  gpu::SharedContextState* context_state() { return context_state_.get(); }
  const std::vector<gpu::DisplayContext*>& display_contexts() const { return display_contexts_; }
  const std::vector<gpu::error::ContextLostReason>& lost_reasons() const { return lost_reasons_; }

 private:
  const bool offscreen_;
  // May be null, see CreateGLSurface.
  const base::scoped_refptr<gl::GLSurface> surface_;
  const gpu::GpuDriverBugWorkarounds workarounds_;
  const gpu::GpuPreferences preferences_;
  const gpu::GpuFeatureInfo feature_info_;
  gpu::SyncPointManager sync_point_manager_;
  gpu::MailboxManager mailbox_manager_;
  gpu::SharedImageManager shared_image_manager_;
  // Declared after the managers and before the task queues, so on destruction the tasks still
  // queued go first, then this reference, then the managers.
  base::scoped_refptr<gpu::SharedContextState> context_state_;
  std::vector<base::OnceClosure> posted_;
  std::vector<base::OnceClosure> delayed_;
  std::vector<gpu::DisplayContext*> display_contexts_;
  std::vector<gpu::error::ContextLostReason> lost_reasons_;
};

// Counts the losses it is told of.
class CountingImageContext : public ExternalUseClient::ImageContext {
 public:
  // The counter belongs to the test and must outlive the context.
  explicit CountingImageContext(int* lost)
      : ImageContext(gpu::MailboxHolder(), gfx::Size(1, 1), ResourceFormat::RGBA_8888, std::nullopt,
                     nullptr),
        lost_(lost) {}
  void OnContextLost() override { ++*lost_; }

 private:
  int* const lost_;
};

// Two contexts, so that a count of 2 after one release shows that each was told exactly once.
std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> CountingContexts(int* lost) {
  std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> contexts;
  contexts.push_back(std::make_unique<CountingImageContext>(lost));
  contexts.push_back(std::make_unique<CountingImageContext>(lost));
  return contexts;
}

// Makes GPU halves over a FakeDependency that the test owns, and gathers what their callbacks
// report in its own members. The callbacks hold raw pointers to those members, so posted tasks
// must run while the fixture is alive.
class SkiaOutputSurfaceImplOnGpuTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!gl::SharedGLContext::Get()) GTEST_SKIP() << "no EGL";
  }
  ~SkiaOutputSurfaceImplOnGpuTest() override {
    // Later tests of this binary draw on the shared context.
    if (gl::SharedGLContext* shared = gl::SharedGLContext::Get()) {
      // This body runs before any member is destroyed, so the shared context is current again when
      // state_check_, the last member to go, looks at the GL state.
      EXPECT_TRUE(shared->MakeCurrent());
    }
  }

  // Returns null when the GPU half cannot be initialized. The controller is made on the first
  // call, from that call's dependency, and then reused, so a test that moves on to another
  // FakeDependency must reset shared_gpu_deps_ first.
  std::unique_ptr<SkiaOutputSurfaceImplOnGpu> Create(FakeDependency* deps) {
    if (!shared_gpu_deps_) {
      shared_gpu_deps_ = std::make_unique<gpu::DisplayCompositorMemoryAndTaskControllerOnGpu>(
          deps->context_state(), deps->GetMailboxManager(), nullptr, nullptr,
          deps->GetSyncPointManager(), gpu::GpuPreferences(), gpu::GpuDriverBugWorkarounds(),
          gpu::GpuFeatureInfo());
    }
    RendererSettings settings;
    settings.requires_alpha_channel = true;
    return SkiaOutputSurfaceImplOnGpu::Create(
        deps, settings, deps->GetSyncPointManager()->CreateSyncPointOrderData(),
        shared_gpu_deps_.get(),
        base::BindRepeating(
            [](std::vector<gfx::SwapResult>* completed, gpu::SwapBuffersCompleteParams params,
               const gfx::Size&,
               gfx::GpuFenceHandle) { completed->push_back(params.swap_response.result); },
            &completed_),
        base::BindRepeating(
            [](std::vector<bool>* presented, const gfx::PresentationFeedback& feedback) {
              presented->push_back(feedback.failed());
            },
            &presented_failed_),
        base::BindOnce([](int* lost) { ++*lost; }, &context_lost_calls_), base::DoNothing());
  }

  // Names the given release of the GPU half's own fence: its namespace and command buffer id are
  // those under which ReleaseFenceSync releases.
  gpu::SyncToken Token(uint64_t release) const {
    return gpu::SyncToken(gpu::CommandBufferNamespace::kInProcess,
                          shared_gpu_deps_->command_buffer_id(), release);
  }

  // First, so that it checks after everything else is gone.
  gl::SharedGLStateCheck state_check_;
  base::HistogramTester histograms_;
  // The GPU half keeps a raw pointer to this, so a test destroys the half before it replaces the
  // controller.
  std::unique_ptr<gpu::DisplayCompositorMemoryAndTaskControllerOnGpu> shared_gpu_deps_;
  // Counts runs of the context-lost callback. It is posted, so the count moves only in
  // RunPostedTasks.
  int context_lost_calls_ = 0;
  // Swap results and presentation failures, as the compositor thread hears of them.
  std::vector<gfx::SwapResult> completed_;
  std::vector<bool> presented_failed_;
};

// An offscreen display draws into an image of its own and not into the GL default framebuffer,
// hence the top-left origin. The test then follows the fence and the clean-up on destruction.
TEST_F(SkiaOutputSurfaceImplOnGpuTest, OffscreenDisplayGetsATopLeftDeviceAndReleasesTokens) {
  FakeDependency deps(/*offscreen=*/true, gl::init::CreateOffscreenGLSurface(gfx::Size()));
  std::unique_ptr<SkiaOutputSurfaceImplOnGpu> impl = Create(&deps);
  ASSERT_TRUE(impl);
  EXPECT_EQ(impl->capabilities().output_surface_origin, gfx::SurfaceOrigin::kTopLeft);
  EXPECT_FALSE(impl->capabilities().uses_default_gl_framebuffer);
  ASSERT_TRUE(impl->GetGrContextThreadSafeProxy());
  EXPECT_EQ(impl->max_resource_cache_bytes(),
            deps.context_state()->gr_context()->getResourceCacheLimit());
  EXPECT_EQ(deps.display_contexts().size(), 1u);

  EXPECT_TRUE(impl->MakeCurrent(/*need_framebuffer=*/true));
  EXPECT_TRUE(deps.context_state()->need_context_state_reset());
  impl->Reshape(gfx::Size(4, 4), 1.0, gfx::ColorSpace::CreateSRGB(), gfx::BufferFormat::RGBA_8888,
                gfx::OverlayTransform());
  EXPECT_NE(impl->output_device()->BeginScopedPaint(false), nullptr);

  // Releases count upwards: after release 1 a token for release 2 is still outstanding.
  impl->ReleaseFenceSync(1);
  EXPECT_TRUE(deps.GetSyncPointManager()->IsSyncTokenReleased(Token(1)));
  EXPECT_FALSE(deps.GetSyncPointManager()->IsSyncTokenReleased(Token(2)));
  impl->ReleaseFenceSync(2);
  EXPECT_TRUE(deps.GetSyncPointManager()->IsSyncTokenReleased(Token(2)));

  // Destruction must undo both things the GPU half did to its surroundings: its registration as a
  // display context and the hold on the current GL context.
  impl.reset();
  EXPECT_TRUE(deps.display_contexts().empty());
  EXPECT_FALSE(deps.context_state()->IsCurrent(nullptr));
}

// A display that cannot be given a device must come back as null, with its registration undone and
// without the shared context being marked lost, since others still use that context.
TEST_F(SkiaOutputSurfaceImplOnGpuTest, InitializeFailsWithoutADevice) {
  const struct {
    const char* name;
    bool offscreen;
    base::scoped_refptr<gl::GLSurface> surface;
  } kCases[] = {
      {"offscreen without a GL surface", true, nullptr},
      {"window without a GL surface", false, nullptr},
      // A surfaceless GL surface gets no device; the display must fall back, not draw into
      // nothing.
      {"surfaceless window", false, gl::init::CreateOffscreenGLSurface(gfx::Size())},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Guards the premise of the last case: it only tests the surfaceless path if the platform's
    // offscreen surface really is surfaceless.
    if (c.surface) {
      ASSERT_TRUE(c.surface->IsSurfaceless());
    }
    FakeDependency deps(c.offscreen, c.surface);
    // Each case has its own FakeDependency, and the controller of the case before was built from
    // another one.
    shared_gpu_deps_.reset();
    EXPECT_EQ(Create(&deps), nullptr);
    EXPECT_TRUE(deps.display_contexts().empty());
    EXPECT_FALSE(deps.context_state()->context_lost());
  }
}

// An on-screen GL window draws through the GL device, or through the WebView device when it
// keeps a stencil of its own.
TEST_F(SkiaOutputSurfaceImplOnGpuTest, WindowWithAnExternalStencilGetsTheWebViewDevice) {
  for (bool external_stencil : {false, true}) {
    SCOPED_TRACE(external_stencil ? "external stencil" : "own stencil");
    // Given a format, the platform makes a real 4x4 surface, not a surfaceless one, so the GPU
    // half treats it as a window it can draw to.
    base::scoped_refptr<gl::GLSurface> pbuffer =
        gl::init::CreateOffscreenGLSurfaceWithFormat(gfx::Size(4, 4), gl::GLSurfaceFormat());
    ASSERT_TRUE(pbuffer && !pbuffer->IsSurfaceless());
    FakeDependency deps(/*offscreen=*/false, pbuffer);
    deps.external_stencil = external_stencil;
    shared_gpu_deps_.reset();
    std::unique_ptr<SkiaOutputSurfaceImplOnGpu> impl = Create(&deps);
    ASSERT_TRUE(impl);
    SkiaOutputDevice* device = impl->output_device();
    // The two casts are checked against opposite conditions, so exactly one device type is
    // accepted in each round. Both types draw into the default framebuffer.
    EXPECT_EQ(dynamic_cast<SkiaOutputDeviceWebView*>(device) != nullptr, external_stencil);
    EXPECT_EQ(dynamic_cast<SkiaOutputDeviceGL*>(device) != nullptr, !external_stencil);
    EXPECT_TRUE(impl->capabilities().uses_default_gl_framebuffer);
  }
  // The driver sets a new surface's viewport and scissor box the first time it is made current.
  state_check_.RestoreTargetState();
}

// Follows one loss through each place that may notice it: the shared context state, a registered
// display context, a failing MakeCurrent, released image contexts, a reshape and the destructor.
// One histogram sample and one callback must come of it all.
TEST_F(SkiaOutputSurfaceImplOnGpuTest, ContextLossIsRecordedOnce) {
  FakeDependency deps(/*offscreen=*/true, gl::init::CreateOffscreenGLSurface(gfx::Size()));
  std::unique_ptr<SkiaOutputSurfaceImplOnGpu> impl = Create(&deps);
  ASSERT_TRUE(impl);
  impl->Reshape(gfx::Size(4, 4), 1.0, gfx::ColorSpace::CreateSRGB(), gfx::BufferFormat::RGBA_8888,
                gfx::OverlayTransform());

  int image_context_losses = 0;
  // Released while the context is healthy, so neither image context is told of a loss.
  impl->ReleaseImageContexts(CountingContexts(&image_context_losses));
  EXPECT_EQ(image_context_losses, 0);

  // The real context is lost under the GPU half.
  deps.context_state()->MarkContextLost();
  EXPECT_TRUE(impl->context_lost());
  // Later losses from other sources, and a make-current that now fails, record nothing more.
  deps.display_contexts().front()->MarkContextLost();
  EXPECT_FALSE(impl->MakeCurrent(/*need_framebuffer=*/false));
  // The single sample carries the reason of the first notice; the later ones must not add a second
  // sample or change the reason.
  histograms_.ExpectUniqueSample(kHistogram, ContextLostReason::kSkiaContextLost, 1);
  // The callback is only posted at this point, and it runs on the compositor side with the queued
  // tasks.
  EXPECT_EQ(context_lost_calls_, 0);
  deps.RunPostedTasks();
  EXPECT_EQ(context_lost_calls_, 1);

  // Contexts released after the loss are told of it, each once.
  impl->ReleaseImageContexts(CountingContexts(&image_context_losses));
  EXPECT_EQ(image_context_losses, 2);

  // A reshape after the loss leaves the device alone: its backbuffer stays.
  impl->Reshape(gfx::Size(0, 0), 1.0, gfx::ColorSpace::CreateSRGB(), gfx::BufferFormat::RGBA_8888,
                gfx::OverlayTransform());
  // The backbuffer is 4x4 pixels of 4 bytes, 64 bytes in all. Had the 0x0 reshape reached the
  // device, the tracked size would have changed.
  EXPECT_EQ(shared_gpu_deps_->memory_tracker()->GetSize(), 4u * 4u * 4u);
  // Destruction after a loss must not report the loss again, so the queue is run once more before
  // the final counts.
  impl.reset();
  deps.RunPostedTasks();
  EXPECT_EQ(context_lost_calls_, 1);
  histograms_.ExpectTotalCount(kHistogram, 1);
}

// An offscreen device that records how each frame is presented and completes each swap with
// the result the test chooses.
class RecordingDevice : public SkiaOutputDeviceOffscreen {
 public:
  RecordingDevice(FakeDependency* deps, gpu::MemoryTracker* memory_tracker,
                  gfx::SurfaceOrigin origin, SwapCompleteCallback callback)
      : SkiaOutputDeviceOffscreen(deps->GetSharedContextState(), origin, /*has_alpha=*/true,
                                  memory_tracker, std::move(callback)) {}

  void SwapBuffers(PresentationCallback feedback, OutputSurfaceFrame frame) override {
    // Swaps, releases and VSync switches share one list, so a test can check their order against
    // each other as well as their number.
    presents.push_back("swap");
    Complete(std::move(feedback), std::move(frame));
  }
  void PostSubBuffer(const gfx::Rect& rect, PresentationCallback feedback,
                     OutputSurfaceFrame frame) override {
    presents.push_back("post " + rect.ToString());
    Complete(std::move(feedback), std::move(frame));
  }
  void ReleaseOneFrameBuffer() override { presents.push_back("release"); }
  void SetGpuVSyncEnabled(bool enabled) override {
    presents.push_back(enabled ? "vsync on" : "vsync off");
  }
  // Lets the base class complete the skipped frame, so that its result and its failed presentation
  // still reach the callbacks.
  void SwapBuffersSkipped(PresentationCallback feedback, OutputSurfaceFrame frame) override {
    presents.push_back("skipped");
    SkiaOutputDeviceOffscreen::SwapBuffersSkipped(std::move(feedback), std::move(frame));
  }
  // Notes one entry per call: "none" without a plane, "whole" for a plane without a damage
  // rectangle, and otherwise the damage itself.
  void SchedulePrimaryPlane(
      const std::optional<OverlayProcessorInterface::OutputSurfaceOverlayPlane>& plane) override {
    if (!plane) {
      planes.push_back("none");
    } else {
      planes.push_back(plane->damage_rect ? "damage " + plane->damage_rect->ToString() : "whole");
    }
  }

  std::vector<std::string> presents;
  // The damage of each scheduled primary plane.
  std::vector<std::string> planes;
  // Applies to each swap from now on, until the test changes it.
  gfx::SwapResult next_result = gfx::SwapResult::ACK;

 private:
  // Starts and finishes the swap in one call, so the completion is already queued in the fake when
  // SwapBuffers returns.
  void Complete(PresentationCallback feedback, OutputSurfaceFrame frame) {
    StartSwapBuffers(std::move(feedback));
    // Copied out before the call below, because the order in which its arguments are evaluated is
    // not fixed and frame is moved in one of them.
    const gfx::Size size = frame.size;
    FinishSwapBuffers(gfx::SwapCompletionResult(next_result), size, std::move(frame));
  }
};

// No damage means a full swap, which reaches the device as SwapBuffers; a rectangle makes it a
// partial one, which arrives as PostSubBuffer.
OutputSurfaceFrame FrameWithDamage(std::optional<gfx::Rect> damage) {
  OutputSurfaceFrame frame;
  frame.partial_swap_rect = damage;
  return frame;
}

// Swaps through a RecordingDevice, so that tests see what the GPU half asks of its device and
// choose how each swap ends.
class SkiaOutputSurfaceImplOnGpuSwapTest : public SkiaOutputSurfaceImplOnGpuTest {
 protected:
  // A GPU half over a recording device of `origin`, reshaped to 100x100.
  void SetUpSwap(gfx::SurfaceOrigin origin) {
    impl_ = Create(&deps_);
    ASSERT_TRUE(impl_);
    // The factory is given the GPU half's own completion callback, so the results of the recording
    // device travel the same way as a real device's.
    impl_->SetOutputDeviceForTesting(base::BindOnce(
        [](FakeDependency* deps, gpu::MemoryTracker* tracker, gfx::SurfaceOrigin origin,
           RecordingDevice** device, SkiaOutputDevice::SwapCompleteCallback callback) {
          auto recording =
              std::make_unique<RecordingDevice>(deps, tracker, origin, std::move(callback));
          *device = recording.get();
          // The GPU half becomes the owner. The pointer stored in device_ is only good until impl_
          // is reset.
          return std::unique_ptr<SkiaOutputDevice>(std::move(recording));
        },
        &deps_, shared_gpu_deps_->memory_tracker(), origin, &device_));
    // The height of 100 is what the damage flip in the tests below is worked out from.
    impl_->Reshape(gfx::Size(100, 100), 1.0, gfx::ColorSpace::CreateSRGB(),
                   gfx::BufferFormat::RGBA_8888, gfx::OverlayTransform());
  }

  // Declared before impl_, which holds a raw pointer to it and so has to be destroyed first.
  FakeDependency deps_{/*offscreen=*/true, gl::init::CreateOffscreenGLSurface(gfx::Size())};
  std::unique_ptr<SkiaOutputSurfaceImplOnGpu> impl_;
  RecordingDevice* device_ = nullptr;
};

// Damage arrives with a top-left origin. For a bottom-left surface, y becomes height - y - damage
// height: 100 - 20 - 40 = 40. In the range case y becomes 100 + 2147483600 - 100 = 2147483600, and
// the height of 100 is cut to 2147483647 - 2147483600 = 47.
TEST_F(SkiaOutputSurfaceImplOnGpuSwapTest, DamageIsFlippedForABottomLeftOrigin) {
  const struct {
    const char* name;
    gfx::SurfaceOrigin origin;
    std::optional<gfx::Rect> damage;
    const char* presented;
  } kCases[] = {
      {"full swap", gfx::SurfaceOrigin::kBottomLeft, std::nullopt, "swap"},
      {"top-left damage stays", gfx::SurfaceOrigin::kTopLeft, gfx::Rect(10, 20, 30, 40),
       "post 10,20 30x40"},
      {"bottom-left damage flips", gfx::SurfaceOrigin::kBottomLeft, gfx::Rect(10, 20, 30, 40),
       "post 10,40 30x40"},
      // Far above the surface: the flipped rectangle is cut at the end of the integer range.
      {"flip stays in range", gfx::SurfaceOrigin::kBottomLeft, gfx::Rect(0, -2147483600, 10, 100),
       "post 0,2147483600 10x47"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    shared_gpu_deps_.reset();
    SetUpSwap(c.origin);
    impl_->SwapBuffers(FrameWithDamage(c.damage), /*release_one_buffer=*/false);
    EXPECT_EQ(device_->presents, std::vector<std::string>{c.presented});
    // Goes before the next round resets shared_gpu_deps_, to which the GPU half holds a raw
    // pointer.
    impl_.reset();
  }
}

// The scheduled plane must carry the rectangle that the frame presents, after the flip, so that
// the overlay and the buffer agree about what changed.
TEST_F(SkiaOutputSurfaceImplOnGpuSwapTest, PrimaryPlaneCarriesTheFramesPresentedDamage) {
  const struct {
    const char* name;
    gfx::SurfaceOrigin origin;
    bool has_plane;
    std::optional<gfx::Rect> damage;
    const char* plane;
    const char* presented;
  } kCases[] = {
      {"top-left", gfx::SurfaceOrigin::kTopLeft, true, gfx::Rect(10, 20, 30, 40),
       "damage 10,20 30x40", "post 10,20 30x40"},
      {"bottom-left damage is flipped", gfx::SurfaceOrigin::kBottomLeft, true,
       gfx::Rect(10, 20, 30, 40), "damage 10,40 30x40", "post 10,40 30x40"},
      // A damage the plane came with is not what this frame presents.
      {"full swap", gfx::SurfaceOrigin::kTopLeft, true, std::nullopt, "whole", "swap"},
      {"no plane", gfx::SurfaceOrigin::kTopLeft, false, gfx::Rect(10, 20, 30, 40), "none",
       "post 10,20 30x40"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    shared_gpu_deps_.reset();
    SetUpSwap(c.origin);
    if (c.has_plane) {
      OverlayProcessorInterface::OutputSurfaceOverlayPlane plane;
      // Differs from each frame's damage, so a plane that kept its own rectangle would show up as
      // "damage 1,2 3x4".
      plane.damage_rect = gfx::Rect(1, 2, 3, 4);
      impl_->ScheduleOutputSurfaceAsOverlay(plane);
    }
    impl_->SwapBuffers(FrameWithDamage(c.damage), /*release_one_buffer=*/false);
    // The plane belongs to one frame only.
    impl_->SwapBuffers(FrameWithDamage(c.damage), false);
    // The second swap scheduled no plane, so the device must be told "none" and not be left with
    // the plane of the frame before.
    EXPECT_EQ(device_->planes, (std::vector<std::string>{c.plane, "none"}));
    EXPECT_EQ(device_->presents, (std::vector<std::string>{c.presented, c.presented}));
    impl_.reset();
  }
}

// After NAK_RECREATE_BUFFERS the buffers no longer hold the earlier frames, so a partial frame
// would show undefined pixels around its damage. The two 10x10 frames are skipped, the frame that
// covers all of 100x100 is presented, and the last 10x10 frame can then build on it.
TEST_F(SkiaOutputSurfaceImplOnGpuSwapTest, CompletionAndFeedbackArePostedAndFullDamageAwaited) {
  SetUpSwap(gfx::SurfaceOrigin::kTopLeft);
  device_->next_result = gfx::SwapResult::NAK_RECREATE_BUFFERS;
  impl_->SwapBuffers(FrameWithDamage(std::nullopt), /*release_one_buffer=*/false);
  device_->next_result = gfx::SwapResult::ACK;
  // Until a frame redraws everything, partial frames are not shown.
  impl_->SwapBuffers(FrameWithDamage(gfx::Rect(0, 0, 10, 10)), false);
  impl_->SwapBuffers(FrameWithDamage(gfx::Rect(0, 0, 10, 10)), false);
  // Damage covering the whole surface ends the wait even though it comes as a rectangle, and it is
  // still presented as a partial swap.
  impl_->SwapBuffers(FrameWithDamage(gfx::Rect(0, 0, 100, 100)), false);
  impl_->SwapBuffers(FrameWithDamage(gfx::Rect(0, 0, 10, 10)), false);
  EXPECT_EQ(device_->presents, (std::vector<std::string>{"swap", "skipped", "skipped",
                                                         "post 0,0 100x100", "post 0,0 10x10"}));
  // Nothing reaches the compositor thread but through posted tasks.
  EXPECT_TRUE(completed_.empty());
  EXPECT_TRUE(presented_failed_.empty());
  deps_.RunPostedTasks();
  EXPECT_EQ(completed_, (std::vector<gfx::SwapResult>{
                            gfx::SwapResult::NAK_RECREATE_BUFFERS, gfx::SwapResult::SKIPPED,
                            gfx::SwapResult::SKIPPED, gfx::SwapResult::ACK, gfx::SwapResult::ACK}));
  // The rejected frame and the two skipped ones count as failed presentations; each of the five
  // frames gets exactly one feedback, in order.
  EXPECT_EQ(presented_failed_, (std::vector<bool>{true, true, true, false, false}));
  // A request to recreate the buffers is an ordinary swap result and not a context loss.
  EXPECT_FALSE(impl_->context_lost());
}

TEST_F(SkiaOutputSurfaceImplOnGpuSwapTest, SkippedSwapPresentsNothingAndFailedSwapLosesContext) {
  SetUpSwap(gfx::SurfaceOrigin::kTopLeft);
  // Skipping at this level never reaches the device and completes nothing: completed_ holds only
  // the failed swap at the end.
  impl_->SwapBuffersSkipped();
  EXPECT_TRUE(device_->presents.empty());

  // A failed swap is a loss when the context is no longer current.
  device_->next_result = gfx::SwapResult::FAILED;
  // The context itself stays healthy and is merely not current, so the loss recorded next can only
  // come from the failed swap, as its reason kSwapFailed shows.
  deps_.context_state()->ReleaseCurrent(nullptr);
  impl_->SwapBuffers(FrameWithDamage(std::nullopt), false);
  EXPECT_TRUE(impl_->context_lost());
  histograms_.ExpectUniqueSample(kHistogram, ContextLostReason::kSwapFailed, 1);
  // After the loss nothing more is presented; the failed swap itself still completes.
  impl_->SwapBuffers(FrameWithDamage(std::nullopt), false);
  EXPECT_EQ(device_->presents, std::vector<std::string>{"swap"});
  deps_.RunPostedTasks();
  EXPECT_EQ(completed_, std::vector<gfx::SwapResult>{gfx::SwapResult::FAILED});
  EXPECT_EQ(context_lost_calls_, 1);
}

// The closure passes the frame's read-lock fence: if it never ran, the frame's resources would
// never go back to their clients.
TEST_F(SkiaOutputSurfaceImplOnGpuSwapTest, OverlayCompletionRunsOnceEvenAfterLoss) {
  SetUpSwap(gfx::SurfaceOrigin::kTopLeft);
  // The healthy round has to come first, because a loss cannot be undone and both rounds use the
  // same GPU half.
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost);
    if (lost) deps_.context_state()->MarkContextLost();
    int runs = 0;
    impl_->ScheduleOverlays({}, {}, base::BindOnce([](int* runs) { ++*runs; }, &runs));
    // The closure has run by the time ScheduleOverlays returns, with no overlays and on either
    // side of a loss. The swap that follows must not run it a second time.
    EXPECT_EQ(runs, 1);
    impl_->SwapBuffers(FrameWithDamage(std::nullopt), false);
    EXPECT_EQ(runs, 1);
  }
}

TEST_F(SkiaOutputSurfaceImplOnGpuSwapTest, BufferAndVSyncRequestsReachTheDevice) {
  SetUpSwap(gfx::SurfaceOrigin::kTopLeft);
  // Accounts for the first two "release" entries; the third comes from release_one_buffer in the
  // swap below.
  impl_->ReleaseFrameBuffers(2);
  // The buffer goes before the frame is presented.
  impl_->SwapBuffers(FrameWithDamage(std::nullopt), /*release_one_buffer=*/true);
  impl_->SetGpuVSyncEnabled(true);
  EXPECT_EQ(device_->presents,
            (std::vector<std::string>{"release", "release", "release", "swap", "vsync on"}));
  EXPECT_FALSE(impl_->context_lost());

  // The offscreen device allocates no frame buffers.
  impl_->AllocateFrameBuffers(2);
  // Failing to allocate leaves nothing to draw into, so it is treated as a context loss with a
  // reason of its own.
  EXPECT_TRUE(impl_->context_lost());
  histograms_.ExpectUniqueSample(kHistogram, ContextLostReason::kAllocateFrameBuffersFailed, 1);
}

// An offscreen device that makes semaphores as a swap chain does: each paint gets one to signal
// when the frame is drawn, and waits on the previous frame's before drawing.
class SemaphoreDevice : public SkiaOutputDeviceOffscreen {
 public:
  SemaphoreDevice(FakeDependency* deps, gpu::MemoryTracker* memory_tracker,
                  SwapCompleteCallback callback)
      : SkiaOutputDeviceOffscreen(deps->GetSharedContextState(), gfx::SurfaceOrigin::kTopLeft,
                                  /*has_alpha=*/true, memory_tracker, std::move(callback)) {}

  SkSurface* BeginPaint(bool allocate_frame_buffer,
                        std::vector<GrBackendSemaphore>* end_semaphores) override {
    // The base class is passed null, so the one semaphore made below is all that this paint adds
    // to end_semaphores.
    SkSurface* surface = SkiaOutputDeviceOffscreen::BeginPaint(allocate_frame_buffer, nullptr);
    if (!surface) return nullptr;
    painted = surface;
    // The first paint has no earlier frame and adds no entry to waits. The semaphore is not
    // deleted after the wait, because frames_drawn keeps it for the test to inspect.
    if (!frames_drawn.empty())
      waits.push_back(surface->wait(1, &frames_drawn.back(), /*delete_semaphores_after_wait=*/false));
    frames_drawn.emplace_back().initSimulated(sk_make_sp<GrSimulatedSemaphore>());
    // The copy refers to the same simulated semaphore as the entry in frames_drawn, so a signal
    // made through one can be seen through the other.
    end_semaphores->push_back(frames_drawn.back());
    return surface;
  }

  // Owned by the device. It is read between a paint and the swap that ends the frame.
  SkSurface* painted = nullptr;
  // The semaphore each paint handed out, and whether each later paint could wait on the last.
  std::vector<GrBackendSemaphore> frames_drawn;
  std::vector<bool> waits;
};

TEST_F(SkiaOutputSurfaceImplOnGpuTest, FramesSignalTheSemaphoresTheirDeviceMakes) {
  // Crash keys belong to the process, so one left by an earlier test would spoil the check at the
  // end.
  base::debug::ClearCrashKeysForTesting();
  FakeDependency deps(/*offscreen=*/true, gl::init::CreateOffscreenGLSurface(gfx::Size()));
  std::unique_ptr<SkiaOutputSurfaceImplOnGpu> impl = Create(&deps);
  ASSERT_TRUE(impl);
  SemaphoreDevice* device = nullptr;
  impl->SetOutputDeviceForTesting(base::BindOnce(
      [](FakeDependency* deps, gpu::MemoryTracker* tracker, SemaphoreDevice** device,
         SkiaOutputDevice::SwapCompleteCallback callback) {
        auto made = std::make_unique<SemaphoreDevice>(deps, tracker, std::move(callback));
        *device = made.get();
        return std::unique_ptr<SkiaOutputDevice>(std::move(made));
      },
      &deps, shared_gpu_deps_->memory_tracker(), &device));
  const gfx::Size size(4, 4);
  impl->Reshape(size, 1.0, gfx::ColorSpace::CreateSRGB(), gfx::BufferFormat::RGBA_8888,
                gfx::OverlayTransform());
  GrDirectContext* gr_context = deps.context_state()->gr_context();
  // A recorded display list can only be drawn into a surface that fits its characterization, so
  // size, colour type, origin and sample count here follow the 4x4 RGBA, top-left surface set up
  // by Reshape.
  const SkSurfaceCharacterization characterization =
      gr_context->threadSafeProxy()->createCharacterization(
          0, SkImageInfo::Make(size.width(), size.height(), kRGBA_8888_SkColorType,
                               kPremul_SkAlphaType),
          gr_context->threadSafeProxy()->defaultBackendFormat(kRGBA_8888_SkColorType,
                                                              GrRenderable::kYes),
          1, kTopLeft_GrSurfaceOrigin, SkSurfaceProps(), false);
  // Two frames, because only the second has an earlier semaphore to wait on. The colours differ,
  // so the second read cannot pass on what the first frame left behind.
  for (const SkColor color : {SK_ColorRED, SK_ColorBLUE}) {
    SkDeferredDisplayListRecorder recorder(characterization);
    recorder.getCanvas()->clear(color);
    impl->FinishPaintCurrentFrame(recorder.detach(), nullptr, {}, {}, base::OnceClosure(),
                                  std::nullopt, false);
    ASSERT_FALSE(impl->context_lost());
    ASSERT_TRUE(device->frames_drawn.back().simulatedSemaphore());
    // The paint must have been flushed with the device's semaphore; if the GPU half dropped it,
    // the next frame would wait on something that is never signalled.
    EXPECT_TRUE(device->frames_drawn.back().simulatedSemaphore()->signalled());
    SkBitmap drawn;
    ASSERT_TRUE(drawn.tryAllocPixels(SkImageInfo::MakeN32Premul(size.width(), size.height())));
    ASSERT_TRUE(device->painted->readPixels(drawn.pixmap(), 0, 0));
    EXPECT_EQ(drawn.getColor(3, 3), color);
    // Ends the frame, so that the next round begins a new paint on the device.
    impl->SwapBuffers(OutputSurfaceFrame(), /*release_one_buffer=*/false);
  }
  EXPECT_EQ(device->waits, std::vector<bool>{true});
  // A failed flush would leave its name under this key.
  EXPECT_EQ(base::debug::GetCrashKeyValue("sk_flush_failed"), std::nullopt);
}

namespace copy_test {

// Odd in both directions, so that the tests meet chroma blocks with only one column or one row of
// pixels.
constexpr gfx::Size kPassSize(5, 3);

// An opaque pattern whose every pixel differs, so that misplaced reads show.
SkColor PatternColor(int x, int y) {
  // Within 5x3 no channel overflows: red runs from 30 to 210 and green from 20 to 180, while blue
  // wraps at 256. For example (2,1) is red 120, green 100, blue 148. A wider or taller pattern
  // needs its own function.
  return SkColorSetARGB(0xFF, 30 + 45 * x, 20 + 80 * y, (37 * (x + 2 * y)) % 256);
}

SkBitmap Pattern(const gfx::Size& size, SkColor (*color)(int, int) = PatternColor) {
  SkBitmap bitmap;
  CHECK(bitmap.tryAllocPixels(SkImageInfo::MakeN32Premul(size.width(), size.height())));
  for (int y = 0; y < size.height(); ++y) {
    // The colour is stored as it stands in a premultiplied pixel, so the function must return
    // premultiplied values: opaque ones, or ones whose colour channels are no larger than alpha.
    for (int x = 0; x < size.width(); ++x) *bitmap.getAddr32(x, y) = color(x, y);
  }
  return bitmap;
}

// Limited-range BT.709 of a colour with channels in [0, 1]: Y, U, V.
std::array<double, 3> Bt709(double r, double g, double b) {
  // The divisors are 2 * (1 - 0.0722) and 2 * (1 - 0.2126), which bring both differences into -0.5
  // to 0.5 and so chroma into 16 to 240. White gives 235, 128, 128 and black 16, 128, 128.
  const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return {16 + 219 * luma, 128 + 224 * (b - luma) / 1.8556, 128 + 224 * (r - luma) / 1.5748};
}

std::array<double, 3> Bt709Of(SkColor color) {
  return Bt709(SkColorGetR(color) / 255.0, SkColorGetG(color) / 255.0, SkColorGetB(color) / 255.0);
}

// The chroma of the 2x2 block at (cx, cy): from the block's mean colour.
std::array<double, 3> Bt709OfBlock(const SkBitmap& pixels, int cx, int cy) {
  // The mean is taken over the pixels that exist, so blocks at an odd edge count fewer: in a 5x3
  // bitmap block (2,1) is the single pixel (4,2). The block must overlap the bitmap, or n stays 0.
  double rgb[3] = {0, 0, 0};
  int n = 0;
  for (int y = 2 * cy; y < std::min(2 * cy + 2, pixels.height()); ++y) {
    for (int x = 2 * cx; x < std::min(2 * cx + 2, pixels.width()); ++x) {
      const SkColor c = pixels.getColor(x, y);
      rgb[0] += SkColorGetR(c) / 255.0;
      rgb[1] += SkColorGetG(c) / 255.0;
      rgb[2] += SkColorGetB(c) / 255.0;
      ++n;
    }
  }
  return Bt709(rgb[0] / n, rgb[1] / n, rgb[2] / n);
}

// Keeps "was called" apart from the result, so a test can tell a request still waiting from one
// that has been answered. It must outlive the request, which holds a raw pointer to it.
struct Answer {
  bool answered = false;
  std::unique_ptr<CopyOutputResult> result;
};

std::unique_ptr<CopyOutputRequest> Request(CopyOutputResult::Format format,
                                           CopyOutputResult::Destination destination,
                                           Answer* answer) {
  return std::make_unique<CopyOutputRequest>(
      format, destination,
      base::BindOnce(
          [](Answer* answer, std::unique_ptr<CopyOutputResult> result) {
            answer->answered = true;
            answer->result = std::move(result);
          },
          answer));
}

// The whole source is sampled and the whole result selected, both from the origin. Any scaling is
// set on the request itself.
copy_output::RenderPassGeometry Geometry(const gfx::Size& source, const gfx::Size& result) {
  copy_output::RenderPassGeometry geometry;
  geometry.result_bounds = gfx::Rect(result);
  geometry.result_selection = gfx::Rect(result);
  geometry.sampling_bounds = gfx::Rect(source);
  return geometry;
}

}  // namespace copy_test

// Copies of a render pass drawn into a shared image with a known pattern.
class SkiaOutputSurfaceImplOnGpuCopyTest : public SkiaOutputSurfaceImplOnGpuTest {
 protected:
  void SetUp() override {
    SkiaOutputSurfaceImplOnGpuTest::SetUp();
    // The skip in the base class returns only from the base SetUp, so without this check the rest
    // would go on.
    if (IsSkipped()) return;
    impl_ = Create(&deps_);
    ASSERT_TRUE(impl_);
    impl_->Reshape(gfx::Size(16, 16), 1.0, gfx::ColorSpace::CreateSRGB(),
                   gfx::BufferFormat::RGBA_8888, gfx::OverlayTransform());
    // Built over the same managers and context state as the GPU half, so the half can find by
    // mailbox the images made here.
    factory_ = std::make_unique<gpu::SharedImageFactory>(
        gpu::GpuPreferences(), gpu::GpuDriverBugWorkarounds(), gpu::GpuFeatureInfo(),
        deps_.context_state(), deps_.GetMailboxManager(), deps_.GetSharedImageManager(), nullptr,
        nullptr, true, true);
  }
  void TearDown() override {
    // The GPU half goes before the factory, while the images made by the factory still exist.
    impl_.reset();
    factory_.reset();
  }

  // A render pass's image (or a requester's, of `format`) holding `pixels`.
  gpu::Mailbox MakePass(const SkBitmap& pixels, ResourceFormat format = ResourceFormat::BGRA_8888) {
    const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
    EXPECT_TRUE(factory_->CreateSharedImage(
        mailbox, format, gfx::Size(pixels.width(), pixels.height()), gfx::ColorSpace::CreateSRGB(),
        kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType, gpu::kNullSurfaceHandle, 0));
    auto skia = Produce(mailbox);
    EXPECT_TRUE(skia);
    // A new image has no defined contents yet, so the access has to allow an uncleared one.
    // SetCleared below records that the drawing has filled it.
    auto write = skia->BeginScopedWriteAccess(
        1, SkSurfaceProps(), nullptr, nullptr,
        gpu::SharedImageRepresentationSkia::AllowUnclearedAccess::kYes);
    EXPECT_TRUE(write);
    SkPaint paint;
    // Replaces what is in the image, alpha included. That matters for one-channel planes, whose
    // value is kept in alpha, and for a new image whose old contents are undefined.
    paint.setBlendMode(SkBlendMode::kSrc);
    write->surface()->getCanvas()->drawImage(SkImage::MakeFromBitmap(pixels), 0, 0,
                                             SkSamplingOptions(), &paint);
    skia->SetCleared();
    return mailbox;
  }

  // Null when no image has this mailbox, which is how the tests find out that an image was
  // destroyed.
  std::unique_ptr<gpu::SharedImageRepresentationSkia> Produce(const gpu::Mailbox& mailbox) {
    return deps_.GetSharedImageManager()->ProduceSkia(mailbox, factory_->memory_type_tracker(),
                                                      deps_.GetSharedContextState());
  }

  // The pixels of the shared image `mailbox`; empty when no image has that name.
  SkBitmap ReadImage(const gpu::Mailbox& mailbox) {
    SkBitmap pixels;
    auto skia = Produce(mailbox);
    if (!skia) return pixels;
    CHECK(pixels.tryAllocPixels(
        SkImageInfo::MakeN32Premul(skia->size().width(), skia->size().height())));
    // Write access is taken only to get a surface to read from; nothing is drawn. Uncleared images
    // are allowed so that one left uncleared could still be looked at.
    auto write = skia->BeginScopedWriteAccess(
        1, SkSurfaceProps(), nullptr, nullptr,
        gpu::SharedImageRepresentationSkia::AllowUnclearedAccess::kYes);
    CHECK(write);
    CHECK(write->surface()->readPixels(pixels.pixmap(), 0, 0));
    return pixels;
  }

  // Copies the pass in `mailbox`, then polls the reads until no check is scheduled.
  void Copy(std::unique_ptr<CopyOutputRequest> request,
            const copy_output::RenderPassGeometry& geometry, const gpu::Mailbox& mailbox) {
    // A valid pass id with a mailbox selects that image as the source. The root test below passes
    // a null id and an empty mailbox instead.
    impl_->CopyOutput(AggregatedRenderPassId::FromUnsafeValue(1), geometry,
                      gfx::ColorSpace::CreateSRGB(), std::move(request), mailbox);
    // Each check may schedule the next while reads are outstanding, so the loop ends with the
    // first round that had nothing to run.
    while (deps_.RunDelayedTasks() != 0) {
    }
  }

  // Declared first, so it outlives the GPU half and the dependency whose tasks run on it.
  base::test::TaskEnvironment task_environment_;
  FakeDependency deps_{/*offscreen=*/true, gl::init::CreateOffscreenGLSurface(gfx::Size())};
  std::unique_ptr<gpu::SharedImageFactory> factory_;
  std::unique_ptr<SkiaOutputSurfaceImplOnGpu> impl_;
};

// Reads one pass twice, as RGBA, where every pixel must match exactly, and as I420, where samples
// may be off by 2 from the formula and no byte outside the expected rows may change.
TEST_F(SkiaOutputSurfaceImplOnGpuCopyTest, MemoryResultsHoldThePassInTheirFormat) {
  using copy_test::kPassSize;
  const SkBitmap pattern = copy_test::Pattern(kPassSize);
  const gpu::Mailbox pass = MakePass(pattern);

  // RGBA: the very pixels, read through the locked bitmap.
  copy_test::Answer rgba;
  Copy(copy_test::Request(CopyOutputResult::Format::RGBA,
                          CopyOutputResult::Destination::kSystemMemory, &rgba),
       copy_test::Geometry(kPassSize, kPassSize), pass);
  ASSERT_TRUE(rgba.result);
  {
    // The bitmap can be read only while it is locked, so the checks stay between the lock and the
    // unlock.
    ASSERT_TRUE(rgba.result->LockSkBitmap());
    const SkBitmap& bitmap = rgba.result->AsSkBitmap();
    ASSERT_EQ(bitmap.width(), kPassSize.width());
    ASSERT_EQ(bitmap.height(), kPassSize.height());
    for (int y = 0; y < kPassSize.height(); ++y) {
      for (int x = 0; x < kPassSize.width(); ++x)
        EXPECT_EQ(bitmap.getColor(x, y), copy_test::PatternColor(x, y)) << x << "," << y;
    }
    rgba.result->UnlockSkBitmap();
  }

  // I420 of odd width 5: chroma rows of 5 / 2 = 2 samples, the last column's block dropped.
  copy_test::Answer i420;
  Copy(copy_test::Request(CopyOutputResult::Format::I420_PLANES,
                          CopyOutputResult::Destination::kSystemMemory, &i420),
       copy_test::Geometry(kPassSize, kPassSize), pass);
  ASSERT_TRUE(i420.result);
  // Marks chroma bytes that the read must leave alone. The stride of 4 leaves two spare bytes in a
  // row, and the buffers have room for a second row that must not be written.
  constexpr int kUnwritten = 0xAB;
  constexpr int kChromaStride = 4;
  std::vector<uint8_t> y(kPassSize.width() * kPassSize.height());
  std::vector<uint8_t> u(kChromaStride * 2, kUnwritten);
  std::vector<uint8_t> v(kChromaStride * 2, kUnwritten);
  ASSERT_TRUE(i420.result->ReadI420Planes(y.data(), kPassSize.width(), u.data(), kChromaStride,
                                          v.data(), kChromaStride));
  for (int row = 0; row < kPassSize.height(); ++row) {
    for (int x = 0; x < kPassSize.width(); ++x) {
      EXPECT_NEAR(y[row * kPassSize.width() + x],
                  copy_test::Bt709Of(copy_test::PatternColor(x, row))[0], 2)
          << x << "," << row;
    }
  }
  for (int cx = 0; cx < kChromaStride; ++cx) {
    // Columns 0 and 1 hold samples; columns 2 and 3 are padding and must still hold the marker.
    if (cx >= kPassSize.width() / 2) {
      EXPECT_EQ(u[cx], kUnwritten);
      EXPECT_EQ(v[cx], kUnwritten);
      continue;
    }
    // Computed from row 0 of the blocks, that is from pixel rows 0 and 1, the only complete pair
    // in a height of 3.
    const std::array<double, 3> expected = copy_test::Bt709OfBlock(pattern, cx, 0);
    EXPECT_NEAR(u[cx], expected[1], 2) << cx;
    EXPECT_NEAR(v[cx], expected[2], 2) << cx;
  }
  // Height 3 gives one chroma row.
  EXPECT_EQ(u[kChromaStride], kUnwritten);
}

TEST_F(SkiaOutputSurfaceImplOnGpuCopyTest, ReadsArePolledOnlyWhileOutstanding) {
  const gpu::Mailbox pass = MakePass(copy_test::Pattern(copy_test::kPassSize));
  copy_test::Answer answer;
  // Calls the GPU half directly, because the Copy helper would run the checks that are to be
  // counted here.
  impl_->CopyOutput(AggregatedRenderPassId::FromUnsafeValue(1),
                    copy_test::Geometry(copy_test::kPassSize, copy_test::kPassSize),
                    gfx::ColorSpace::CreateSRGB(),
                    copy_test::Request(CopyOutputResult::Format::RGBA,
                                       CopyOutputResult::Destination::kSystemMemory, &answer),
                    pass);
  EXPECT_FALSE(answer.answered);
  // One check, which delivers the read and schedules no other.
  EXPECT_EQ(deps_.RunDelayedTasks(), 1u);
  EXPECT_TRUE(answer.result);
  EXPECT_EQ(deps_.RunDelayedTasks(), 0u);
}

TEST_F(SkiaOutputSurfaceImplOnGpuCopyTest, DownscaledCopyMatchesAResize) {
  const gfx::Size source(8, 6);
  // A smooth ramp, so that two different filters give nearly the same means. Over 8x6 the channels
  // stay in range: red 10 to 150, green 15 to 165, blue 66 to 200.
  const SkBitmap gradient = copy_test::Pattern(source, [](int x, int y) {
    return SkColorSetARGB(0xFF, 20 * x + 10, 30 * y + 15, 200 - 12 * x - 10 * y);
  });
  copy_test::Answer answer;
  auto request = copy_test::Request(CopyOutputResult::Format::RGBA,
                                    CopyOutputResult::Destination::kSystemMemory, &answer);
  // From 2 to 1 in both directions, which makes 8x6 into the 4x3 given as the result size.
  request->SetScaleRatio(gfx::Vector2d(2, 2), gfx::Vector2d(1, 1));
  const gfx::Size scaled(4, 3);
  Copy(std::move(request), copy_test::Geometry(source, scaled), MakePass(gradient));
  ASSERT_TRUE(answer.result);
  const SkBitmap expected = skia::ImageOperations::Resize(
      gradient.pixmap(), skia::ImageOperations::RESIZE_BETTER, scaled.width(), scaled.height());
  // Keeps the result locked until the end of the test, so the bitmap taken from it stays readable
  // during the comparison.
  CopyOutputResult::ScopedSkBitmap scoped = answer.result->ScopedAccessSkBitmap();
  const SkBitmap actual = scoped.bitmap();
  ASSERT_EQ(actual.width(), scaled.width());
  ASSERT_EQ(actual.height(), scaled.height());
  // The filters agree inside; at the edges the resize's wider kernel clamps, which moves a
  // sample by under a sixth of the gradient's step of 20 to 30 a pixel.
  constexpr int kTolerance = 4;
  for (int y = 0; y < scaled.height(); ++y) {
    for (int x = 0; x < scaled.width(); ++x) {
      const SkColor a = actual.getColor(x, y);
      const SkColor e = expected.getColor(x, y);
      EXPECT_NEAR(SkColorGetR(a), SkColorGetR(e), kTolerance) << x << "," << y;
      EXPECT_NEAR(SkColorGetG(a), SkColorGetG(e), kTolerance) << x << "," << y;
      EXPECT_NEAR(SkColorGetB(a), SkColorGetB(e), kTolerance) << x << "," << y;
    }
  }
}

// A consumer's release names a token it has not released yet: the image must outlive it.
TEST_F(SkiaOutputSurfaceImplOnGpuCopyTest, TextureImageOutlivesTheConsumersToken) {
  using copy_test::kPassSize;
  copy_test::Answer answer;
  Copy(copy_test::Request(CopyOutputResult::Format::RGBA,
                          CopyOutputResult::Destination::kNativeTextures, &answer),
       copy_test::Geometry(kPassSize, kPassSize), MakePass(copy_test::Pattern(kPassSize)));
  ASSERT_TRUE(answer.result);
  // Taken while the result still owns the texture; the mailbox is then used to look for the image
  // after each step.
  const gpu::Mailbox mailbox = answer.result->GetTextureResult()->mailbox;
  const SkBitmap copied = ReadImage(mailbox);
  ASSERT_EQ(copied.width(), kPassSize.width());
  for (int y = 0; y < kPassSize.height(); ++y) {
    for (int x = 0; x < kPassSize.width(); ++x)
      EXPECT_EQ(copied.getColor(x, y), copy_test::PatternColor(x, y)) << x << "," << y;
  }

  // The consumer's reads are queued on its own sequence, behind work not yet done.
  gpu::SyncPointManager* sync_points = deps_.GetSyncPointManager();
  const gpu::SequenceId consumer_sequence = sync_points->CreateSyncPointOrderData();
  sync_points->GenerateUnprocessedOrderNumber(consumer_sequence);
  const gpu::CommandBufferId consumer_id = gpu::CommandBufferId::FromUnsafeValue(4242);
  base::scoped_refptr<gpu::SyncPointClientState> consumer = sync_points->CreateSyncPointClientState(
      gpu::CommandBufferNamespace::kInProcess, consumer_id, consumer_sequence);
  // Release 1 of the consumer's command buffer, whose id is arbitrary. It stays outstanding until
  // consumer->ReleaseFenceSync(1) below.
  const gpu::SyncToken reads_done(gpu::CommandBufferNamespace::kInProcess, consumer_id, 1);

  CopyOutputResult::ReleaseCallbacks releases = answer.result->TakeTextureOwnership();
  ASSERT_EQ(releases.size(), 1u);
  std::move(releases[0]).Run(reads_done, /*is_lost=*/false);
  // Gives a destruction that did not wait for the token the chance to happen, so that the next
  // check would catch it.
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(ReadImage(mailbox).drawsNothing()) << "destroyed while the consumer reads it";

  // The consumer is done: the wait on its token ends, and only now may the image go.
  consumer->ReleaseFenceSync(1);
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(ReadImage(mailbox).drawsNothing());
  consumer->Destroy();
  sync_points->DestroySyncPointOrderData(consumer_sequence);
}

// The GPU half keeps track of the textures it has handed out, so that they do not outlive it when
// a consumer never gives them back or does so too late.
TEST_F(SkiaOutputSurfaceImplOnGpuCopyTest, DestroyingTheGpuHalfDestroysHeldTextures) {
  copy_test::Answer answer;
  Copy(copy_test::Request(CopyOutputResult::Format::RGBA,
                          CopyOutputResult::Destination::kNativeTextures, &answer),
       copy_test::Geometry(copy_test::kPassSize, copy_test::kPassSize),
       MakePass(copy_test::Pattern(copy_test::kPassSize)));
  ASSERT_TRUE(answer.result);
  const gpu::Mailbox mailbox = answer.result->GetTextureResult()->mailbox;
  CopyOutputResult::ReleaseCallbacks releases = answer.result->TakeTextureOwnership();
  // Destroyed with the release callback still unused, so the image can only go through the GPU
  // half's own clean-up.
  impl_.reset();
  EXPECT_TRUE(ReadImage(mailbox).drawsNothing());
  // The consumer's late release finds nothing to do.
  std::move(releases[0]).Run(gpu::SyncToken(), false);
  task_environment_.RunUntilIdle();
}

TEST_F(SkiaOutputSurfaceImplOnGpuCopyTest, LossEmptiesHeldResultsAndLaterCopies) {
  using copy_test::kPassSize;
  const gpu::Mailbox pass = MakePass(copy_test::Pattern(kPassSize));
  copy_test::Answer rgba;
  copy_test::Answer i420;
  Copy(copy_test::Request(CopyOutputResult::Format::RGBA,
                          CopyOutputResult::Destination::kSystemMemory, &rgba),
       copy_test::Geometry(kPassSize, kPassSize), pass);
  Copy(copy_test::Request(CopyOutputResult::Format::I420_PLANES,
                          CopyOutputResult::Destination::kSystemMemory, &i420),
       copy_test::Geometry(kPassSize, kPassSize), pass);
  ASSERT_TRUE(rgba.result && i420.result);

  // Both results were complete before the loss, yet their pixels must no longer be readable:
  // locking fails, the bitmap is empty and the plane read returns false.
  impl_->OnContextLost();
  EXPECT_FALSE(rgba.result->LockSkBitmap());
  EXPECT_TRUE(rgba.result->AsSkBitmap().drawsNothing());
  // One buffer serves as all three planes, which does no harm because the read is refused.
  std::vector<uint8_t> planes(64);
  EXPECT_FALSE(i420.result->ReadI420Planes(planes.data(), 8, planes.data(), 8, planes.data(), 8));

  // A copy after the loss is answered empty (its request goes unanswered).
  copy_test::Answer after;
  Copy(copy_test::Request(CopyOutputResult::Format::RGBA,
                          CopyOutputResult::Destination::kSystemMemory, &after),
       copy_test::Geometry(kPassSize, kPassSize), pass);
  ASSERT_TRUE(after.answered);
  ASSERT_TRUE(after.result);
  EXPECT_TRUE(after.result->IsEmpty());
}

// A null pass id means the root surface, which has not been painted here. The answer must be there
// when CopyOutput returns: no delayed or posted task is run.
TEST_F(SkiaOutputSurfaceImplOnGpuCopyTest, RootCopyWithoutAPaintIsAnsweredEmpty) {
  copy_test::Answer answer;
  impl_->CopyOutput(AggregatedRenderPassId(),
                    copy_test::Geometry(gfx::Size(16, 16), gfx::Size(16, 16)),
                    gfx::ColorSpace::CreateSRGB(),
                    copy_test::Request(CopyOutputResult::Format::RGBA,
                                       CopyOutputResult::Destination::kSystemMemory, &answer),
                    gpu::Mailbox());
  ASSERT_TRUE(answer.answered);
  EXPECT_TRUE(answer.result->IsEmpty());
}

// Plane images keep one channel as alpha and two as red and green; the expected samples come
// from the BT.709 formula, each chroma sample from its 2x2 block.
void ExpectNV12(const SkBitmap& pattern, const std::function<int(int, int)>& luma,
                const std::function<std::pair<int, int>(int, int)>& chroma, int chroma_width,
                int chroma_height) {
  // The callbacks hide how the samples are stored, so the same checks serve byte arrays and
  // images, with an offset where needed. The chroma size is passed in because memory results hold
  // fewer complete blocks than the plane images do.
  for (int y = 0; y < pattern.height(); ++y) {
    for (int x = 0; x < pattern.width(); ++x) {
      EXPECT_NEAR(luma(x, y), copy_test::Bt709Of(pattern.getColor(x, y))[0], 2) << x << "," << y;
    }
  }
  for (int cy = 0; cy < chroma_height; ++cy) {
    for (int cx = 0; cx < chroma_width; ++cx) {
      const std::array<double, 3> expected = copy_test::Bt709OfBlock(pattern, cx, cy);
      const std::pair<int, int> uv = chroma(cx, cy);
      EXPECT_NEAR(uv.first, expected[1], 2) << cx << "," << cy;
      EXPECT_NEAR(uv.second, expected[2], 2) << cx << "," << cy;
    }
  }
}

TEST_F(SkiaOutputSurfaceImplOnGpuCopyTest, NV12PlanesInMemoryAndAsTextures) {
  using copy_test::kPassSize;
  const SkBitmap pattern = copy_test::Pattern(kPassSize);
  const gpu::Mailbox pass = MakePass(pattern);

  // In memory, width 5: UV rows of 5 bytes, and 3 / 2 = 1 row.
  copy_test::Answer memory;
  Copy(copy_test::Request(CopyOutputResult::Format::NV12_PLANES,
                          CopyOutputResult::Destination::kSystemMemory, &memory),
       copy_test::Geometry(kPassSize, kPassSize), pass);
  ASSERT_TRUE(memory.result);
  // Marks the bytes that the read must leave alone; the stride of 8 leaves a gap after the 5 bytes
  // of a row, and there is room for a second row.
  constexpr uint8_t kUnwritten = 0xAB;
  constexpr int kUVStride = 8;
  std::vector<uint8_t> y(kPassSize.width() * kPassSize.height());
  std::vector<uint8_t> uv(kUVStride * 2, kUnwritten);
  ASSERT_TRUE(memory.result->ReadNV12Planes(y.data(), kPassSize.width(), uv.data(), kUVStride));
  // The fifth byte of the row is the U of the third block; its V is not copied.
  ExpectNV12(
      pattern, [&y](int x, int row) { return y[row * kPassSize.width() + x]; },
      [&uv](int cx, int) { return std::make_pair(uv[2 * cx], uv[2 * cx + 1]); }, 2, 1);
  // The third block is cut by the edge: its U is the mean of pixels (4,0) and (4,1) only.
  EXPECT_NEAR(uv[4], copy_test::Bt709OfBlock(pattern, 2, 0)[1], 2);
  EXPECT_EQ(uv[5], kUnwritten);
  EXPECT_EQ(uv[kUVStride], kUnwritten);

  // As textures: a 5x3 Y image and a 3x2 UV image, each released to its own callback.
  copy_test::Answer textures;
  Copy(copy_test::Request(CopyOutputResult::Format::NV12_PLANES,
                          CopyOutputResult::Destination::kNativeTextures, &textures),
       copy_test::Geometry(kPassSize, kPassSize), pass);
  ASSERT_TRUE(textures.result);
  const CopyOutputResult::TextureResult* texture = textures.result->GetTextureResult();
  ASSERT_TRUE(texture);
  const SkBitmap y_image = ReadImage(texture->planes[0].mailbox);
  const SkBitmap uv_image = ReadImage(texture->planes[1].mailbox);
  // NV12 uses two of the three holders, so the last stays empty.
  EXPECT_TRUE(texture->planes[2].mailbox.IsZero());
  // Unlike the rows in memory, the UV image rounds up: (5 + 1) / 2 = 3 by (3 + 1) / 2 = 2. The
  // check below therefore covers the cut blocks at the right and bottom edges too.
  ASSERT_EQ(y_image.dimensions(), SkISize::Make(5, 3));
  ASSERT_EQ(uv_image.dimensions(), SkISize::Make(3, 2));
  ExpectNV12(
      pattern,
      [&y_image](int x, int row) {
        return static_cast<int>(SkColorGetA(y_image.getColor(x, row)));
      },
      [&uv_image](int cx, int cy) {
        const SkColor c = uv_image.getColor(cx, cy);
        return std::make_pair(static_cast<int>(SkColorGetR(c)), static_cast<int>(SkColorGetG(c)));
      },
      3, 2);
  CopyOutputResult::ReleaseCallbacks releases = textures.result->TakeTextureOwnership();
  ASSERT_EQ(releases.size(), 2u);
  // An empty token leaves nothing to wait for, so both images can go as soon as the tasks have
  // run.
  for (auto& release : releases) std::move(release).Run(gpu::SyncToken(), false);
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(ReadImage(texture->planes[0].mailbox).drawsNothing());
  EXPECT_TRUE(ReadImage(texture->planes[1].mailbox).drawsNothing());
}

// A capture with an overlay: the copy and a blend bitmap over it go into a region of the
// requester's own planes, which stay the requester's.
TEST_F(SkiaOutputSurfaceImplOnGpuCopyTest, NV12BlitWritesTheRequestersPlanes) {
  const gfx::Size copied(4, 2);
  const SkBitmap pattern = copy_test::Pattern(copied);
  const gpu::Mailbox pass = MakePass(pattern);
  // The Y plane keeps its sample in alpha and the UV plane in red and green, so each marker puts
  // 0x11 where its plane stores it. The Y marker's colour channels are zero, which keeps it a
  // valid premultiplied pixel.
  constexpr SkColor kYMarker = 0x11000000;
  constexpr SkColor kUVMarker = 0xFF111111;
  const SkBitmap y_fill = copy_test::Pattern(gfx::Size(8, 6), [](int, int) { return kYMarker; });
  const SkBitmap uv_fill = copy_test::Pattern(gfx::Size(4, 3), [](int, int) { return kUVMarker; });
  struct Case {
    gfx::Point offset;
    // The Y plane is 8x6 and the copy 4x2. From (2,2) it ends at (6,4) and fits; from (6,2) it
    // would end at x = 10, so the request must be answered empty.
    bool fits;
  } const kCases[] = {{gfx::Point(2, 2), true}, {gfx::Point(6, 2), false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.offset.ToString());
    // New planes for each case, so that the markers are intact when the copy starts.
    const gpu::Mailbox y_plane = MakePass(y_fill, ResourceFormat::RED_8);
    const gpu::Mailbox uv_plane = MakePass(uv_fill, ResourceFormat::RG_88);
    copy_test::Answer answer;
    auto request = copy_test::Request(CopyOutputResult::Format::NV12_PLANES,
                                      CopyOutputResult::Destination::kNativeTextures, &answer);
    BlitRequest blit(
        c.offset, {gpu::MailboxHolder(y_plane, gpu::SyncToken(), 0x0DE1),
                   gpu::MailboxHolder(uv_plane, gpu::SyncToken(), 0x0DE1), gpu::MailboxHolder()});
    // A white square over the copy's top-left 2x2 block.
    const SkBitmap white =
        copy_test::Pattern(gfx::Size(2, 2), [](int, int) { return SK_ColorWHITE; });
    // Both regions are in the copy's coordinates. The blit offset is added afterwards, so the
    // square ends up at (2,2) in the Y plane.
    blit.AppendBlendBitmap(gfx::Rect(2, 2), gfx::Rect(2, 2), SkImage::MakeFromBitmap(white));
    request->set_blit_request(blit);
    Copy(std::move(request), copy_test::Geometry(copied, copied), pass);
    ASSERT_TRUE(answer.answered);
    ASSERT_TRUE(answer.result);
    if (!c.fits) {
      EXPECT_TRUE(answer.result->IsEmpty());
      continue;
    }
    // No callbacks, because the images are not the GPU half's to destroy.
    EXPECT_TRUE(answer.result->TakeTextureOwnership().empty());
    const SkBitmap y_image = ReadImage(y_plane);
    const SkBitmap uv_image = ReadImage(uv_plane);
    // Copying an SkBitmap shares its pixels, so the white written below also reaches pattern. The
    // pass was drawn from it before the loop and is not affected.
    SkBitmap expected = pattern;
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) *expected.getAddr32(x, y) = SK_ColorWHITE;
    }
    ExpectNV12(
        expected,
        [&y_image](int x, int row) {
          return static_cast<int>(SkColorGetA(y_image.getColor(x + 2, row + 2)));
        },
        [&uv_image](int cx, int cy) {
          // The chroma offset is half the luma one: (2,2) in the Y plane is (1,1) in the UV plane.
          // The white block is expected as Y 235 with U and V at 128.
          const SkColor uv = uv_image.getColor(cx + 1, cy + 1);
          return std::make_pair(static_cast<int>(SkColorGetR(uv)),
                                static_cast<int>(SkColorGetG(uv)));
        },
        2, 1);
    // Outside the region the planes are as the requester left them.
    EXPECT_EQ(SkColorGetA(y_image.getColor(1, 2)), SkColorGetA(kYMarker));
    EXPECT_EQ(SkColorGetA(y_image.getColor(6, 3)), SkColorGetA(kYMarker));
    EXPECT_EQ(SkColorGetA(y_image.getColor(2, 4)), SkColorGetA(kYMarker));
    EXPECT_EQ(uv_image.getColor(0, 1), kUVMarker);
    EXPECT_EQ(uv_image.getColor(3, 1), kUVMarker);
    EXPECT_EQ(uv_image.getColor(1, 2), kUVMarker);
  }
}

// The renderer narrows the sampling bounds to the request's area; the copy reads just that.
TEST_F(SkiaOutputSurfaceImplOnGpuCopyTest, AreaAwayFromTheOriginIsReadOnce) {
  // Reaches exactly to the lower right corner of the 5x3 pass: 2 + 3 = 5 and 1 + 2 = 3.
  const gfx::Rect area(2, 1, 3, 2);
  copy_test::Answer answer;
  auto request = copy_test::Request(CopyOutputResult::Format::RGBA,
                                    CopyOutputResult::Destination::kSystemMemory, &answer);
  // The area is given twice, here and as the sampling bounds. A copy that added both offsets would
  // start at (4,2) and run off the pass.
  request->set_area(area);
  copy_output::RenderPassGeometry geometry;
  // The result starts at the origin although its source does not, so result pixel (0,0) has to be
  // pass pixel (2,1).
  geometry.result_bounds = geometry.result_selection = gfx::Rect(area.size());
  geometry.sampling_bounds = area;
  Copy(std::move(request), geometry, MakePass(copy_test::Pattern(copy_test::kPassSize)));
  ASSERT_TRUE(answer.result);
  CopyOutputResult::ScopedSkBitmap scoped = answer.result->ScopedAccessSkBitmap();
  const SkBitmap pixels = scoped.bitmap();
  ASSERT_EQ(pixels.width(), area.width());
  ASSERT_EQ(pixels.height(), area.height());
  for (int y = 0; y < area.height(); ++y) {
    for (int x = 0; x < area.width(); ++x) {
      EXPECT_EQ(pixels.getColor(x, y), copy_test::PatternColor(area.x() + x, area.y() + y))
          << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace loom
