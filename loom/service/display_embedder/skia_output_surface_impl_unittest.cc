/*
 * Drives a SkiaOutputSurfaceImpl from a display thread against a test GPU thread and checks
 * pixels, queued requests, client callbacks, frame buffer counts, copies and the waits at creation
 * and teardown. The usual path is to begin a paint, make promise images while it is open, draw on
 * the canvas handed out, end the paint, swap, flush, and wait for the GPU thread before looking at
 * its results. Answers meant for the display come back as posted tasks, so a test that checks them
 * also has to run its own task queue after that wait. The base fixture owns the surface and the
 * wait, and the fixtures derived from it bind a logging client and install a device that obeys a
 * script shared by both threads. The lifetime tests build the surface themselves, so that the
 * dependency, the sequence or the GPU thread can fail at a chosen point.
 */
#include "loom/service/display_embedder/skia_output_surface_impl.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/output/output_surface_client.h"
#include "loom/service/display/renderer/skia_helper.h"
#include "loom/service/display_embedder/skia_output_device_offscreen.h"
#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/threading/thread.h"
#include "platform/frame/context/context_lost_observer.h"
#include "platform/frame/copy_output/blit_request.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_skia.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_overdraw_canvas.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_surface.h"
#include "testing/display/drawn_shared_image.h"
#include "testing/display/skia_renderer_test_fixture.h"
#include "testing/display/thread_skia_output_surface_dependency.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {
namespace {

// Both sizes are small enough to compare frames pixel by pixel. A resource covers a quarter of the
// surface, so four of them fit side by side at (0, 0), (4, 0), (0, 4) and (4, 4).
constexpr gfx::Size kSurfaceSize(8, 8);
constexpr gfx::Size kResourceSize(4, 4);
constexpr auto kRGBA = ResourceFormat::RGBA_8888;
// Render passes are drawn into shared images, which the GPU stand-in draws in N32 (BGRA).
constexpr auto kPassFormat = ResourceFormat::BGRA_8888;

// Keeps the default preferences except for the back end, and returns them by value so that a
// constructor can build the GPU thread in its initializer list.
gpu::GpuPreferences PreferencesFor(gpu::GrContextType skia_back_end) {
  gpu::GpuPreferences preferences;
  preferences.gr_context_type = skia_back_end;
  return preferences;
}

// Owns one output surface with its controller and GPU thread. The derived fixtures add a
// parameter, a client or a device, and extend SetUp and TearDown by calling the ones here first.
class SkiaOutputSurfaceImplTest : public testing::Test {
 protected:
  // Time source and back end are constructor arguments because task_environment_ and gpu_ take
  // them when they are built, which is before SetUp runs.
  explicit SkiaOutputSurfaceImplTest(base::test::TaskEnvironment::TimeSource time_source =
                                         base::test::TaskEnvironment::TimeSource::DEFAULT,
                                     gpu::GrContextType skia_back_end = gpu::GrContextType::kGL)
      : task_environment_(time_source), gpu_(PreferencesFor(skia_back_end)) {}

  // Builds the surface in the order its parts depend on each other: dependency, controller,
  // surface, then a first shape, without which there would be no root size to paint.
  void SetUp() override {
    // The skip returns from this SetUp alone. The test body is then not run, but a derived SetUp
    // carries on with output_surface_ still null, so it has to check IsSkipped before using it.
    if (!gl::init::CreateOffscreenGLSurface(gfx::Size())) GTEST_SKIP() << "no EGL";
    auto dependency = std::make_unique<ThreadSkiaOutputSurfaceDependency>(&gpu_);
    // The raw pointer is taken before ownership moves into the controller. It stays usable until
    // controller_ is reset in TearDown.
    dependency_ = dependency.get();
    controller_ = std::make_unique<DisplayCompositorMemoryAndTaskController>(std::move(dependency));
    // The surface gets the address of debug_settings_, not a copy made here, so a test can turn
    // overdraw feedback on after creation and before it begins its paint.
    output_surface_ =
        SkiaOutputSurfaceImpl::Create(controller_.get(), RendererSettings(), &debug_settings_);
    ASSERT_TRUE(output_surface_);
    output_surface_->Reshape(kSurfaceSize, 1.0f, gfx::ColorSpace::CreateSRGB(),
                             gfx::BufferFormat::RGBA_8888, false);
  }
  // The surface goes first because it was created with a raw pointer to the controller. Doing this
  // here, and not in the destructors, lets a derived TearDown run the tasks that the teardown
  // leaves behind while the task environment is still alive.
  void TearDown() override {
    output_surface_.reset();
    controller_.reset();
  }

  // The cast holds because SetUp makes the surface with SkiaOutputSurfaceImpl::Create. Tests go
  // through it to reach the testing hooks and the GPU half, which the SkiaOutputSurface interface
  // type doesn't offer them.
  SkiaOutputSurfaceImpl* surface() {
    return static_cast<SkiaOutputSurfaceImpl*>(output_surface_.get());
  }

  // Runs everything sent to the GPU half so far.
  void FinishGpuWork() {
    // The event is signalled by a task queued behind the work already sent, so its arrival shows
    // that the earlier work has run. The wait blocks this thread without running its task queue,
    // so callbacks posted back to the display stay pending until RunUntilIdle; several tests check
    // exactly that gap.
    base::WaitableEvent done;
    output_surface_->ScheduleGpuTaskForTesting(
        base::BindOnce(&base::WaitableEvent::Signal, base::Unretained(&done)), {});
    // A timeout fails the test and returns from this helper only; the caller goes on with its next
    // statement.
    ASSERT_TRUE(done.TimedWait(base::test::kThreadTimeout));
  }

  // A client resource of one colour, and the token its creation is released behind.
  gpu::MailboxHolder MakeResource(SkColor color) {
    // The colour is bound into the drawing closure, and clear fills the whole 4x4 image, so every
    // sample taken from it gives that one colour. The returned holder carries the mailbox together
    // with the sync token a reader has to wait for.
    return MakeDrawnSharedImage(
        output_surface_.get(), &gpu_, dependency_, kRGBA, kResourceSize,
        base::BindOnce([](SkColor color, SkCanvas* canvas) { canvas->clear(color); }, color));
  }

  // The pixels of the output device, read on the GPU thread.
  SkBitmap ReadOutput() {
    // Call this after FinishGpuWork, or the frame may not have been replayed yet. The result is in
    // N32 premultiplied form, like the raster bitmaps it is compared with.
    SkBitmap pixels;
    EXPECT_TRUE(pixels.tryAllocPixels(
        SkImageInfo::MakeN32Premul(kSurfaceSize.width(), kSurfaceSize.height())));
    // The closure writes into the local bitmap through a pointer, so this depends on RunOn
    // returning only after the closure has run. The hop is needed because the device belongs to
    // the GPU thread.
    EXPECT_TRUE(base::test::RunOn(
        gpu_.thread().task_runner().get(),
        base::BindOnce(
            [](SkiaOutputSurfaceImplOnGpu* impl_on_gpu, SkBitmap* pixels) {
              // The scoped paint has to stay alive during the readback, as it is what gives access
              // to the device's SkSurface.
              auto paint = impl_on_gpu->output_device()->BeginScopedPaint(false);
              ASSERT_TRUE(paint);
              EXPECT_TRUE(paint->sk_surface()->readPixels(pixels->pixmap(), 0, 0));
            },
            surface()->impl_on_gpu_for_testing(), &pixels)));
    return pixels;
  }

  // The display's GL context has no error left after the frames so far.
  void ExpectNoGLError() {
    // glGetError reports on the context current on the calling thread, so the check runs on the
    // GPU thread and makes the display's context current first.
    EXPECT_TRUE(base::test::RunOn(gpu_.thread().task_runner().get(),
                                  base::BindOnce(
                                      [](SkiaOutputSurfaceImplOnGpu* impl_on_gpu) {
                                        ASSERT_TRUE(impl_on_gpu->MakeCurrent(false));
                                        // The first call returning GL_NO_ERROR is enough: GL
                                        // returns a recorded error flag, if there is one, before
                                        // it reports that there is none.
                                        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
                                      },
                                      surface()->impl_on_gpu_for_testing())));
  }

  // Compares exactly, with no tolerance, and stops at the first pixel that differs, since ASSERT
  // returns from the function. Both bitmaps must be at least kSurfaceSize. Reading through
  // getColor compares unpremultiplied colours, so the byte order of the two bitmaps doesn't
  // matter.
  static void ExpectSamePixels(const SkBitmap& actual, const SkBitmap& expected) {
    for (int y = 0; y < kSurfaceSize.height(); ++y) {
      for (int x = 0; x < kSurfaceSize.width(); ++x) {
        ASSERT_EQ(actual.pixmap().getColor(x, y), expected.pixmap().getColor(x, y))
            << "at " << x << "," << y;
      }
    }
  }

  // Declaration order matters, because members are destroyed in reverse: the task environment and
  // GPU thread outlive the controller and surface that post to them, and debug_settings_ outlives
  // the surface that holds its address.
  base::test::TaskEnvironment task_environment_;
  TestGpuThread gpu_;
  DebugRendererSettings debug_settings_;
  ThreadSkiaOutputSurfaceDependency* dependency_ = nullptr;
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> controller_;
  std::unique_ptr<SkiaOutputSurface> output_surface_;
};

// Draws the frame of the replay test: a render pass filled red, shown at (4, 0), over a blue
// root with a resource at (1, 1).
void DrawFrame(SkCanvas* root, sk_sp<SkImage> resource, sk_sp<SkImage> render_pass) {
  // Draws both the recorded frame and the raster one it is compared with, so the two can't drift
  // apart. The resource covers x 1 to 4 and y 1 to 4, the pass x 4 to 7 and y 0 to 3. They overlap
  // in column 4, rows 1 to 3, where the pass must win because it is drawn last; a replay in the
  // wrong order would show there.
  root->clear(SK_ColorBLUE);
  root->drawImage(resource.get(), 1, 1);
  root->drawImage(render_pass.get(), 4, 0);
}

// With overdraw feedback the root is recorded twice; the root's own recording is unchanged.
class SkiaOutputSurfaceImplReplayTest : public SkiaOutputSurfaceImplTest,
                                        public testing::WithParamInterface<bool> {};

// Sends one frame through the surface and the same drawing through a plain raster canvas, then
// compares each pixel. The parameter switches overdraw feedback, which must change the output in
// the same way on both sides.
TEST_P(SkiaOutputSurfaceImplReplayTest, ReplayedFrameMatchesTheRasterCanvas) {
  debug_settings_.show_overdraw_feedback = GetParam();
  std::unique_ptr<ExternalUseClient::ImageContext> context = output_surface_->CreateImageContext(
      MakeResource(SK_ColorGREEN), kResourceSize, kRGBA, false, std::nullopt, nullptr, false);
  const AggregatedRenderPassId pass_id = AggregatedRenderPassId::FromUnsafeValue(1);
  // The mailbox is what ties the pass together: the same one goes to BeginPaintRenderPass, which
  // draws into the image, and to MakePromiseSkImageFromRenderPass, which lets the root read it.
  const gpu::Mailbox pass_mailbox = output_surface_->GetSharedImageInterface()->CreateSharedImage(
      kPassFormat, kResourceSize, gfx::ColorSpace::CreateSRGB(), kTopLeft_GrSurfaceOrigin,
      kPremul_SkAlphaType, gpu::SHARED_IMAGE_USAGE_DISPLAY, gpu::kNullSurfaceHandle);
  // The pass is painted before the root begins, so that its content is already queued ahead of the
  // root that samples it.
  SkCanvas* pass_canvas = output_surface_->BeginPaintRenderPass(pass_id, kResourceSize, kPassFormat,
                                                                false, nullptr, pass_mailbox);
  ASSERT_TRUE(pass_canvas);
  pass_canvas->clear(SK_ColorRED);
  output_surface_->EndPaint(base::OnceClosure());

  // The root's request carries the overdraw recording exactly when feedback is on.
  std::optional<bool> sent_overdraw;
  // The optional starts empty and is set only by a root paint request. The comparison after
  // EndPaint therefore fails not just for a wrong flag but also when no root request was queued at
  // all.
  surface()->SetQueuedRequestCallbackForTesting(base::BindRepeating(
      [](std::optional<bool>* sent, const SkiaOutputSurfaceImpl::QueuedRequest& request) {
        if (request.kind == SkiaOutputSurfaceImpl::QueuedRequest::Kind::kRootPaint)
          *sent = request.overdraw_display_list != nullptr;
      },
      &sent_overdraw));
  SkCanvas* root = output_surface_->BeginPaintCurrentFrame();
  ASSERT_TRUE(root);
  // Called while the root paint is open, so that the context is queued with that paint and its
  // image can be fulfilled at replay. The image is then read from the context, not returned.
  output_surface_->MakePromiseSkImage(context.get());
  ASSERT_TRUE(context->image());
  sk_sp<SkImage> pass_image = output_surface_->MakePromiseSkImageFromRenderPass(
      pass_id, kResourceSize, kPassFormat, false, nullptr, pass_mailbox);
  ASSERT_TRUE(pass_image);
  DrawFrame(root, context->image(), pass_image);
  output_surface_->EndPaint(base::OnceClosure());
  // Checked before any wait, so the callback must have been run on this thread in the course of
  // EndPaint.
  EXPECT_EQ(sent_overdraw, GetParam());
  output_surface_->SwapBuffers(OutputSurfaceFrame());
  output_surface_->Flush();
  FinishGpuWork();
  EXPECT_FALSE(surface()->impl_on_gpu_for_testing()->context_lost());

  // Raster copies of the two images, with the same 4x4 size and the same single colours as the
  // shared images, so that DrawFrame can be run unchanged on a raster canvas.
  SkBitmap green;
  ASSERT_TRUE(green.tryAllocPixels(
      SkImageInfo::MakeN32Premul(kResourceSize.width(), kResourceSize.height())));
  green.eraseColor(SK_ColorGREEN);
  SkBitmap red;
  ASSERT_TRUE(red.tryAllocPixels(green.info()));
  red.eraseColor(SK_ColorRED);
  sk_sp<SkSurface> raster =
      SkSurface::MakeRasterN32Premul(kSurfaceSize.width(), kSurfaceSize.height());
  DrawFrame(raster->getCanvas(), SkImage::MakeFromBitmap(green), SkImage::MakeFromBitmap(red));
  if (GetParam()) {
    // The feedback as the raster back end draws it: counts, coloured over the frame.
    sk_sp<SkSurface> counts =
        SkSurface::MakeRasterN32Premul(kSurfaceSize.width(), kSurfaceSize.height());
    // The overdraw canvas adds one for each draw that touches a pixel. At (0, 0) only the clear
    // counts, giving 1; at (1, 1) the resource makes it 2; at (4, 1) clear, resource and pass make
    // it 3.
    SkOverdrawCanvas overdraw(counts->getCanvas());
    DrawFrame(&overdraw, SkImage::MakeFromBitmap(green), SkImage::MakeFromBitmap(red));
    SkPaint paint;
    // The filter turns the counts into colours as the image is drawn, so the feedback blends over
    // the finished frame and doesn't replace it.
    paint.setColorFilter(SkiaHelper::MakeOverdrawColorFilter());
    raster->getCanvas()->drawImage(counts->makeImageSnapshot().get(), 0, 0, SkSamplingOptions(),
                                   &paint);
  }
  SkBitmap expected;
  ASSERT_TRUE(expected.tryAllocPixels(
      SkImageInfo::MakeN32Premul(kSurfaceSize.width(), kSurfaceSize.height())));
  ASSERT_TRUE(raster->readPixels(expected.pixmap(), 0, 0));
  ExpectSamePixels(ReadOutput(), expected);

  // The contexts are handed back to the surface, and not left to die with the test's locals,
  // because their GPU side has to end on the GPU thread. The wait lets that finish before TearDown
  // destroys the surface.
  std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> contexts;
  contexts.push_back(std::move(context));
  output_surface_->ReleaseImageContexts(std::move(contexts));
  FinishGpuWork();
}

INSTANTIATE_TEST_SUITE_P(OverdrawFeedback, SkiaOutputSurfaceImplReplayTest, testing::Bool());

// The display's Skia back end, which the GPU preferences name.
class SkiaOutputSurfaceImplBackEndTest : public SkiaOutputSurfaceImplTest,
                                         public testing::WithParamInterface<gpu::GrContextType> {
 protected:
  // GetParam is already valid in the constructor of a parameterised test, and it has to be read
  // here, because gpu_ takes its preferences when it is built.
  SkiaOutputSurfaceImplBackEndTest()
      : SkiaOutputSurfaceImplTest(base::test::TaskEnvironment::TimeSource::DEFAULT, GetParam()) {}
};

// Looks at recording only: the paint is ended but not swapped, and the pass image is made without
// the pass having been painted. For kMetal the surface still hands out a canvas and takes the
// calls, but no promise image comes of them.
TEST_P(SkiaOutputSurfaceImplBackEndTest, PromiseImagesHaveATextureFormatWhereTheBackEndExists) {
  std::unique_ptr<ExternalUseClient::ImageContext> context = output_surface_->CreateImageContext(
      MakeResource(SK_ColorGREEN), kResourceSize, kRGBA, false, std::nullopt, nullptr, false);
  const AggregatedRenderPassId pass_id = AggregatedRenderPassId::FromUnsafeValue(1);
  const gpu::Mailbox pass_mailbox = output_surface_->GetSharedImageInterface()->CreateSharedImage(
      kPassFormat, kResourceSize, gfx::ColorSpace::CreateSRGB(), kTopLeft_GrSurfaceOrigin,
      kPremul_SkAlphaType, gpu::SHARED_IMAGE_USAGE_DISPLAY, gpu::kNullSurfaceHandle);
  ASSERT_TRUE(output_surface_->BeginPaintCurrentFrame());
  output_surface_->MakePromiseSkImage(context.get());
  const sk_sp<SkImage> pass_image = output_surface_->MakePromiseSkImageFromRenderPass(
      pass_id, kResourceSize, kPassFormat, false, nullptr, pass_mailbox);
  output_surface_->EndPaint(base::OnceClosure());

  // The simulated Skia GPU half takes GL formats for every back end it has.
  const bool has_back_end = GetParam() != gpu::GrContextType::kMetal;
  // For kVulkan and kDawn the expected format is the GL one too, GL_RGBA8 on GL_TEXTURE_2D; kMetal
  // alone is expected to leave the format at its default.
  EXPECT_EQ(context->backend_format(),
            has_back_end ? GrBackendFormat::MakeGL(GL_RGBA8, GL_TEXTURE_2D) : GrBackendFormat());
  // With no back end the context stays without an image, so a caller has to check image() before
  // drawing it.
  EXPECT_EQ(context->image() != nullptr, has_back_end);
  EXPECT_EQ(pass_image != nullptr, has_back_end);
  output_surface_->RemoveRenderPassResource({pass_id});
  std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> contexts;
  contexts.push_back(std::move(context));
  output_surface_->ReleaseImageContexts(std::move(contexts));
  FinishGpuWork();
}

INSTANTIATE_TEST_SUITE_P(ContextTypes, SkiaOutputSurfaceImplBackEndTest,
                         testing::Values(gpu::GrContextType::kGL, gpu::GrContextType::kVulkan,
                                         gpu::GrContextType::kMetal, gpu::GrContextType::kDawn));

// Columns of black drawn over a black clear, so that only the feedback colours the output: the
// clear counts once, each column band one more, and the right column's lower rows more still.
class SkiaOutputSurfaceImplOverdrawTest : public SkiaOutputSurfaceImplTest,
                                          public testing::WithParamInterface<gfx::SurfaceOrigin> {
};

// Runs with the output's origin at the top and at the bottom. The drawing isn't symmetric from top
// to bottom, so feedback replayed upside down would put the high counts in row 0 and miss the
// expected colours.
TEST_P(SkiaOutputSurfaceImplOverdrawTest, OverdrawFeedbackShowsTheCountsInTheirColours) {
  surface()->SetCapabilitiesForTesting(GetParam());
  // Reshaping after the origin was changed makes the output anew with that origin before the frame
  // is painted.
  output_surface_->Reshape(kSurfaceSize, 1.0f, gfx::ColorSpace::CreateSRGB(),
                           gfx::BufferFormat::RGBA_8888, false);
  debug_settings_.show_overdraw_feedback = true;
  SkCanvas* root = output_surface_->BeginPaintCurrentFrame();
  ASSERT_TRUE(root);
  root->clear(SK_ColorBLACK);
  SkPaint black;
  black.setColor(SK_ColorBLACK);
  // The bands start at 2, 4 and 6 and all reach to the right edge, so they pile up: with the
  // clear, columns 0 and 1 are drawn once, 2 and 3 twice, 4 and 5 three times, and 6 and 7 four
  // times.
  for (int left = 2; left < kSurfaceSize.width(); left += 2)
    root->drawRect(SkRect::MakeLTRB(left, 0, 8, 8), black);
  // Raises only the last two columns: rows 4 and 5 reach a count of 5, rows 6 and 7 a count of 6.
  // So (7, 3) stays at 4 while (7, 7) gets 6.
  root->drawRect(SkRect::MakeLTRB(6, 4, 8, 8), black);
  root->drawRect(SkRect::MakeLTRB(6, 6, 8, 8), black);
  output_surface_->EndPaint(base::OnceClosure());
  output_surface_->SwapBuffers(OutputSurfaceFrame());
  output_surface_->Flush();
  FinishGpuWork();
  ASSERT_FALSE(surface()->impl_on_gpu_for_testing()->context_lost());
  ExpectNoGLError();

  const SkBitmap output = ReadOutput();
  // Two points per band, at different heights in the first three, so that a band is seen to run
  // from top to bottom. Counts 5 and 6 share a colour in the table, so the test tells them from 4
  // but not from each other.
  struct Case {
    int x, y, draws;
    SkColor expected;  // the overdraw colour over opaque black
  } cases[] = {
      {0, 0, 1, SkColorSetRGB(0, 0, 0)},   {1, 7, 1, SkColorSetRGB(0, 0, 0)},
      {2, 0, 2, SkColorSetRGB(0, 0, 47)},  {3, 7, 2, SkColorSetRGB(0, 0, 47)},
      {4, 0, 3, SkColorSetRGB(0, 47, 0)},  {5, 7, 3, SkColorSetRGB(0, 47, 0)},
      {6, 0, 4, SkColorSetRGB(63, 0, 0)},  {7, 3, 4, SkColorSetRGB(63, 0, 0)},
      {6, 4, 5, SkColorSetRGB(127, 0, 0)}, {7, 7, 6, SkColorSetRGB(127, 0, 0)},
  };
  for (const Case& c : cases) {
    const SkColor actual = output.pixmap().getColor(c.x, c.y);
    SCOPED_TRACE(testing::Message() << "drawn " << c.draws << " times at " << c.x << "," << c.y);
    // Alpha must be exactly opaque, while a colour channel may be off by one, which leaves room
    // for rounding when the translucent feedback is blended.
    EXPECT_EQ(SkColorGetA(actual), 255u);
    EXPECT_NEAR(SkColorGetR(actual), SkColorGetR(c.expected), 1);
    EXPECT_NEAR(SkColorGetG(actual), SkColorGetG(c.expected), 1);
    EXPECT_NEAR(SkColorGetB(actual), SkColorGetB(c.expected), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(BothOrigins, SkiaOutputSurfaceImplOverdrawTest,
                         testing::Values(gfx::SurfaceOrigin::kTopLeft,
                                         gfx::SurfaceOrigin::kBottomLeft));

// The pass is read in one frame and repainted in the next: the swap must have ended the first
// frame's read of its image, or the repaint could not write it.
TEST_F(SkiaOutputSurfaceImplTest, ConsecutiveFramesRepaintAndReadTheSamePass) {
  std::unique_ptr<ExternalUseClient::ImageContext> context = output_surface_->CreateImageContext(
      MakeResource(SK_ColorGREEN), kResourceSize, kRGBA, false, std::nullopt, nullptr, false);
  const AggregatedRenderPassId pass_id = AggregatedRenderPassId::FromUnsafeValue(1);
  const gpu::Mailbox pass_mailbox = output_surface_->GetSharedImageInterface()->CreateSharedImage(
      kPassFormat, kResourceSize, gfx::ColorSpace::CreateSRGB(), kTopLeft_GrSurfaceOrigin,
      kPremul_SkAlphaType, gpu::SHARED_IMAGE_USAGE_DISPLAY, gpu::kNullSurfaceHandle);
  SkBitmap green;
  ASSERT_TRUE(green.tryAllocPixels(
      SkImageInfo::MakeN32Premul(kResourceSize.width(), kResourceSize.height())));
  green.eraseColor(SK_ColorGREEN);

  // Neighbouring frames use different colours, so a pass image left over from the frame before
  // shows up as wrong pixels. The third frame goes back to red after white, which fails if the
  // white paint is still what the root reads.
  for (const SkColor pass_color : {SK_ColorRED, SK_ColorWHITE, SK_ColorRED}) {
    SCOPED_TRACE(pass_color);
    SkCanvas* pass_canvas = output_surface_->BeginPaintRenderPass(
        pass_id, kResourceSize, kPassFormat, false, nullptr, pass_mailbox);
    ASSERT_TRUE(pass_canvas);
    pass_canvas->clear(pass_color);
    output_surface_->EndPaint(base::OnceClosure());
    SkCanvas* root = output_surface_->BeginPaintCurrentFrame();
    ASSERT_TRUE(root);
    // Needed in each frame, even though the context has kept its image since the first one: the
    // call is what adds the context to the paint now open.
    output_surface_->MakePromiseSkImage(context.get());
    // Asked for again after the repaint, because painting a pass drops the image cached for it;
    // the one from the frame before belongs to the earlier content.
    sk_sp<SkImage> pass_image = output_surface_->MakePromiseSkImageFromRenderPass(
        pass_id, kResourceSize, kPassFormat, false, nullptr, pass_mailbox);
    ASSERT_TRUE(pass_image);
    DrawFrame(root, context->image(), pass_image);
    output_surface_->EndPaint(base::OnceClosure());
    output_surface_->SwapBuffers(OutputSurfaceFrame());
    output_surface_->Flush();
    FinishGpuWork();
    ASSERT_FALSE(surface()->impl_on_gpu_for_testing()->context_lost());

    SkBitmap pass_pixels;
    // Takes the size and pixel layout of the green bitmap, so the two differ in colour only.
    ASSERT_TRUE(pass_pixels.tryAllocPixels(green.info()));
    pass_pixels.eraseColor(pass_color);
    sk_sp<SkSurface> raster =
        SkSurface::MakeRasterN32Premul(kSurfaceSize.width(), kSurfaceSize.height());
    DrawFrame(raster->getCanvas(), SkImage::MakeFromBitmap(green),
              SkImage::MakeFromBitmap(pass_pixels));
    SkBitmap expected;
    ASSERT_TRUE(expected.tryAllocPixels(
        SkImageInfo::MakeN32Premul(kSurfaceSize.width(), kSurfaceSize.height())));
    ASSERT_TRUE(raster->readPixels(expected.pixmap(), 0, 0));
    ExpectSamePixels(ReadOutput(), expected);
  }

  std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> contexts;
  contexts.push_back(std::move(context));
  output_surface_->ReleaseImageContexts(std::move(contexts));
  FinishGpuWork();
}

// What the GPU thread spends replaying a frame's paints is the drawing the frame's clients are
// charged for after it was recorded: reported once, and nothing while nothing is painted.
TEST_F(SkiaOutputSurfaceImplTest, TheGpuThreadsReplayIsReportedOnceAsDeferredDrawing) {
  // Whatever was measured while the surface was set up is taken and thrown away, so that the zero
  // checked below speaks for the empty flush alone.
  FinishGpuWork();
  (void)output_surface_->TakeDeferredDrawNanoseconds();
  output_surface_->Flush();
  FinishGpuWork();
  // A flush with no recorded paint must add nothing, or clients would be charged for drawing they
  // didn't cause.
  EXPECT_EQ(output_surface_->TakeDeferredDrawNanoseconds(), 0);

  SkCanvas* root = output_surface_->BeginPaintCurrentFrame();
  ASSERT_TRUE(root);
  root->clear(SK_ColorBLUE);
  output_surface_->EndPaint(base::OnceClosure());
  output_surface_->SwapBuffers(OutputSurfaceFrame());
  output_surface_->Flush();
  FinishGpuWork();
  ASSERT_FALSE(surface()->impl_on_gpu_for_testing()->context_lost());
  // Only a positive value can be asked for, as the time a replay takes varies from run to run.
  EXPECT_GT(output_surface_->TakeDeferredDrawNanoseconds(), 0);
  // Taking the value also resets it, so a second call without a new replay gives 0 and the same
  // drawing isn't charged twice.
  EXPECT_EQ(output_surface_->TakeDeferredDrawNanoseconds(), 0);
}

// Follows one context through its life: image and token at recording, texture at replay, end of
// the read at the swap, and release on the GPU thread.
TEST_F(SkiaOutputSurfaceImplTest, PromiseImageIsMadeOnceAndItsTokenCollectedOnce) {
  const gpu::MailboxHolder resource = MakeResource(SK_ColorGREEN);
  ASSERT_TRUE(resource.sync_token.HasData());
  std::unique_ptr<ExternalUseClient::ImageContext> context = output_surface_->CreateImageContext(
      resource, kResourceSize, kRGBA, false, std::nullopt, nullptr, false);
  output_surface_->BeginPaintCurrentFrame();
  output_surface_->MakePromiseSkImage(context.get());
  const SkImage* image = context->image().get();
  ASSERT_TRUE(image);
  // The open paint has taken the token over and cleared it in the holder, so that a later use of
  // the same context doesn't wait for it again.
  EXPECT_FALSE(context->mailbox_holder().sync_token.HasData());
  // The second call finds the image already made and keeps it. The same address is expected, so
  // drawings recorded with either result share one image.
  output_surface_->MakePromiseSkImage(context.get());
  EXPECT_EQ(context->image().get(), image);

  // The texture is fulfilled at replay, on the GPU thread, not while recording.
  auto* impl = static_cast<ImageContextImpl*>(context.get());
  // The texture is set and cleared on the GPU thread, so this test looks at it only where that
  // thread can't be changing it: before the flush, and after a FinishGpuWork.
  EXPECT_FALSE(impl->promise_image_texture());
  output_surface_->EndPaint(base::OnceClosure());
  output_surface_->Flush();
  FinishGpuWork();
  EXPECT_TRUE(impl->promise_image_texture());
  // The read of the texture ends once the frame is submitted.
  output_surface_->SwapBuffers(OutputSurfaceFrame());
  output_surface_->Flush();
  FinishGpuWork();
  EXPECT_FALSE(impl->promise_image_texture());

  // Releasing hands the contexts to the GPU thread behind a token; nothing to release makes
  // no token.
  EXPECT_FALSE(output_surface_->ReleaseImageContexts({}).HasData());
  std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> contexts;
  contexts.push_back(std::move(context));
  // Ownership of the contexts passes to the surface here, so impl must not be used from this point
  // on.
  const gpu::SyncToken released = output_surface_->ReleaseImageContexts(std::move(contexts));
  EXPECT_TRUE(released.HasData());
  FinishGpuWork();
  // The token is released once the GPU thread has run the release, which the wait just above makes
  // sure of.
  EXPECT_TRUE(gpu_.sync_point_manager()->IsSyncTokenReleased(released));
}

TEST_F(SkiaOutputSurfaceImplTest, RenderPassImagesAreCachedUntilRepainted) {
  const AggregatedRenderPassId pass_id = AggregatedRenderPassId::FromUnsafeValue(3);
  const gpu::Mailbox mailbox = output_surface_->GetSharedImageInterface()->CreateSharedImage(
      kPassFormat, kResourceSize, gfx::ColorSpace::CreateSRGB(), kTopLeft_GrSurfaceOrigin,
      kPremul_SkAlphaType, gpu::SHARED_IMAGE_USAGE_DISPLAY, gpu::kNullSurfaceHandle);
  // An empty size can't be painted, so there is no canvas. No paint was opened either, which is
  // why no EndPaint follows.
  EXPECT_EQ(output_surface_->BeginPaintRenderPass(pass_id, gfx::Size(), kPassFormat, false, nullptr,
                                                  mailbox),
            nullptr);

  // An image can be made for a pass that hasn't been painted yet; the mailbox and size are enough.
  sk_sp<SkImage> first = output_surface_->MakePromiseSkImageFromRenderPass(
      pass_id, kResourceSize, kPassFormat, false, nullptr, mailbox);
  ASSERT_TRUE(first);
  // Same pass and same parameters, with no paint in between: the cached image comes back.
  EXPECT_EQ(output_surface_->MakePromiseSkImageFromRenderPass(pass_id, kResourceSize, kPassFormat,
                                                              false, nullptr, mailbox),
            first);
  ASSERT_TRUE(output_surface_->BeginPaintRenderPass(pass_id, kResourceSize, kPassFormat, false,
                                                    nullptr, mailbox));
  output_surface_->EndPaint(base::OnceClosure());
  sk_sp<SkImage> repainted = output_surface_->MakePromiseSkImageFromRenderPass(
      pass_id, kResourceSize, kPassFormat, false, nullptr, mailbox);
  ASSERT_TRUE(repainted);
  // The old image is still held by the local pointer, so the new one can't happen to get the same
  // address, and comparing pointers really does tell the two apart.
  EXPECT_NE(repainted, first);

  // The second id was never used with this surface. Removing it has to be harmless, because the
  // call takes a list and must still drop the id it does know.
  output_surface_->RemoveRenderPassResource({pass_id, AggregatedRenderPassId::FromUnsafeValue(9)});
  sk_sp<SkImage> after_removal = output_surface_->MakePromiseSkImageFromRenderPass(
      pass_id, kResourceSize, kPassFormat, false, nullptr, mailbox);
  EXPECT_NE(after_removal, repainted);
  output_surface_->Flush();
  FinishGpuWork();
  EXPECT_FALSE(surface()->impl_on_gpu_for_testing()->context_lost());
}

using QueuedRequest = SkiaOutputSurfaceImpl::QueuedRequest;

// What one queued request must carry; a display-list width of 0 means no display list.
struct ExpectedRequest {
  // Names the request in failure messages.
  const char* what;
  QueuedRequest::Kind kind;
  int display_list_width;
  // In the order the promise images were made and with repeats kept: a context used twice in one
  // paint is listed twice.
  std::vector<ImageContextImpl*> image_contexts;
  // In order of first use. Unlike a context, a token is listed once, since the first request to
  // take it clears it in the holder.
  std::vector<gpu::SyncToken> sync_tokens;
  bool make_current;
  bool need_framebuffer;
};

// The answer is ignored, as the tests using this look at how the copy is queued and not at its
// pixels.
std::unique_ptr<CopyOutputRequest> MakeCopyRequest() {
  return std::make_unique<CopyOutputRequest>(CopyOutputRequest::ResultFormat::RGBA,
                                             CopyOutputRequest::ResultDestination::kNativeTextures,
                                             base::DoNothing());
}

// Two frames in the renderer's order: a render pass and its copy, the root with a resource
// used twice, a video and the pass, a root copy into the requester's image, overlays, then a
// second root reusing the resources. Each token is waited for by the first request only.
TEST_F(SkiaOutputSurfaceImplTest, EachRequestIsQueuedWithItsListsContextsAndFlags) {
  // Collects copies of the requests, because the callback gets a reference and the checks come
  // only after both frames have been recorded.
  std::vector<QueuedRequest> queued;
  surface()->SetQueuedRequestCallbackForTesting(
      base::BindRepeating([](std::vector<QueuedRequest>* queued,
                             const QueuedRequest& request) { queued->push_back(request); },
                          &queued));
  // The raw context pointers used below point at the objects the unique_ptrs own, so they stay
  // valid when this vector grows.
  std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> owned;
  std::vector<gpu::SyncToken> tokens;
  // Records the resource's token in either case. Without keep_token the context itself carries
  // none, so a request that lists the token must have got it from somewhere else.
  auto make_context = [&](bool keep_token) {
    gpu::MailboxHolder holder = MakeResource(SK_ColorGREEN);
    EXPECT_TRUE(holder.sync_token.HasData());
    tokens.push_back(holder.sync_token);
    if (!keep_token) holder.sync_token = gpu::SyncToken();
    owned.push_back(output_surface_->CreateImageContext(holder, kResourceSize, kRGBA, false,
                                                        std::nullopt, nullptr, false));
    return static_cast<ImageContextImpl*>(owned.back().get());
  };
  ImageContextImpl* resource = make_context(true);
  ImageContextImpl* other = make_context(true);
  ImageContextImpl* y_plane = make_context(true);
  ImageContextImpl* uv_plane = make_context(true);
  // The overlay's token comes with the overlays instead.
  ImageContextImpl* overlay = make_context(false);
  // Only the holder is used: this image is written by the root copy, so it needs no image context.
  const gpu::MailboxHolder blit_target = MakeResource(SK_ColorBLACK);
  // These are references into the vector, so they are taken after the last make_context call;
  // another push_back could move the elements away from under them.
  const gpu::SyncToken &t_resource = tokens[0], &t_other = tokens[1], &t_y = tokens[2],
                       &t_uv = tokens[3], &t_overlay = tokens[4];

  const AggregatedRenderPassId pass_id = AggregatedRenderPassId::FromUnsafeValue(2);
  const gpu::Mailbox pass_mailbox = output_surface_->GetSharedImageInterface()->CreateSharedImage(
      kPassFormat, kResourceSize, gfx::ColorSpace::CreateSRGB(), kTopLeft_GrSurfaceOrigin,
      kPremul_SkAlphaType, gpu::SHARED_IMAGE_USAGE_DISPLAY, gpu::kNullSurfaceHandle);
  SkCanvas* canvas = output_surface_->BeginPaintRenderPass(pass_id, kResourceSize, kPassFormat,
                                                           false, nullptr, pass_mailbox);
  ASSERT_TRUE(canvas);
  // Asked for twice on purpose: the request must list the context twice but wait for its token
  // once.
  output_surface_->MakePromiseSkImage(resource);
  output_surface_->MakePromiseSkImage(resource);
  canvas->drawImage(resource->image().get(), 0, 0);
  output_surface_->EndPaint(base::OnceClosure());
  // The copy names the pass and its mailbox, so it reads the pass image and is queued without need
  // of the framebuffer.
  output_surface_->CopyOutput(pass_id, copy_output::RenderPassGeometry(),
                              gfx::ColorSpace::CreateSRGB(), MakeCopyRequest(), pass_mailbox);

  canvas = output_surface_->BeginPaintCurrentFrame();
  ASSERT_TRUE(canvas);
  output_surface_->MakePromiseSkImage(resource);
  output_surface_->MakePromiseSkImage(other);
  // The planes are given in the order Y, then UV, and appear in the request in that order. k444
  // means chroma at full resolution, which fits two planes of the same 4x4 size.
  sk_sp<SkImage> video = output_surface_->MakePromiseSkImageFromYUV(
      {y_plane, uv_plane}, nullptr, SkYUVAInfo::PlaneConfig::kY_UV, SkYUVAInfo::Subsampling::k444);
  ASSERT_TRUE(video);
  sk_sp<SkImage> pass_image = output_surface_->MakePromiseSkImageFromRenderPass(
      pass_id, kResourceSize, kPassFormat, false, nullptr, pass_mailbox);
  ASSERT_TRUE(pass_image);
  canvas->drawImage(resource->image().get(), 0, 0);
  canvas->drawImage(other->image().get(), 4, 0);
  canvas->drawImage(video.get(), 0, 4);
  canvas->drawImage(pass_image.get(), 4, 4);
  output_surface_->EndPaint(base::OnceClosure());
  std::unique_ptr<CopyOutputRequest> root_copy = MakeCopyRequest();
  // The target's token has to reach the copy request, so that the copy doesn't write into the
  // image before it has been created. An RGBA result fills one image, so the other two holders
  // stay empty.
  root_copy->set_blit_request(
      BlitRequest(gfx::Point(), {blit_target, gpu::MailboxHolder(), gpu::MailboxHolder()}));
  // A default pass id stands for the root frame, and no mailbox is given because the source is the
  // output itself. The request therefore needs the framebuffer, unlike the copy of the pass.
  output_surface_->CopyOutput(AggregatedRenderPassId(), copy_output::RenderPassGeometry(),
                              gfx::ColorSpace::CreateSRGB(), std::move(root_copy), gpu::Mailbox());
  // No paint is open here, so the context is kept for the next request, which is the one
  // ScheduleOverlays queues.
  output_surface_->MakePromiseSkImage(overlay);
  output_surface_->ScheduleOverlays({}, {t_overlay}, base::OnceClosure());
  output_surface_->SwapBuffers(OutputSurfaceFrame());

  canvas = output_surface_->BeginPaintCurrentFrame();
  ASSERT_TRUE(canvas);
  // The resources were used in the frame before, so their tokens are already gone; this root must
  // still list the contexts but has nothing to wait for.
  output_surface_->MakePromiseSkImage(resource);
  output_surface_->MakePromiseSkImage(other);
  canvas->drawImage(resource->image().get(), 0, 0);
  canvas->drawImage(other->image().get(), 4, 0);
  output_surface_->EndPaint(base::OnceClosure());

  // The cached pass context is the surface's own; it is found by the image it holds.
  ASSERT_EQ(queued.size(), 6u);
  // Checked with ASSERT before back() is used. The pass image was the last one made for that root,
  // so its context is the last of the five.
  ASSERT_EQ(queued[2].image_contexts.size(), 5u);
  ImageContextImpl* pass_context = queued[2].image_contexts.back();
  EXPECT_EQ(pass_context->image(), pass_image);

  using Kind = QueuedRequest::Kind;
  const int pass_width = kResourceSize.width();
  const int root_width = kSurfaceSize.width();
  // The root lists no token for the first resource, because the pass paint ahead of it already
  // waits for that one, and none for the pass image, which comes from the same queue. Only the
  // overlays go without a current context, and only the roots and the root copy need the
  // framebuffer.
  const ExpectedRequest expected[] = {
      {"render pass",
       Kind::kRenderPassPaint,
       pass_width,
       {resource, resource},
       {t_resource},
       true,
       false},
      {"pass copy", Kind::kCopy, 0, {}, {}, true, false},
      {"root",
       Kind::kRootPaint,
       root_width,
       {resource, other, y_plane, uv_plane, pass_context},
       {t_other, t_y, t_uv},
       true,
       true},
      {"root copy", Kind::kCopy, 0, {}, {blit_target.sync_token}, true, true},
      {"overlays", Kind::kOverlays, 0, {overlay}, {t_overlay}, false, false},
      {"next root", Kind::kRootPaint, root_width, {resource, other}, {}, true, true},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ExpectedRequest& want = expected[i];
    const QueuedRequest& got = queued[i];
    SCOPED_TRACE(want.what);
    EXPECT_EQ(got.kind, want.kind);
    // The width tells a root recording, 8, from a pass recording, 4, so a list attached to the
    // wrong request is noticed.
    if (want.display_list_width) {
      ASSERT_TRUE(got.display_list);
      EXPECT_EQ(got.display_list->characterization().width(), want.display_list_width);
    } else {
      EXPECT_FALSE(got.display_list);
    }
    EXPECT_FALSE(got.overdraw_display_list);
    EXPECT_EQ(got.image_contexts, want.image_contexts);
    EXPECT_EQ(got.sync_tokens, want.sync_tokens);
    EXPECT_EQ(got.make_current, want.make_current);
    EXPECT_EQ(got.need_framebuffer, want.need_framebuffer);
  }
  // Both roots have the same size, yet each must carry a recording of its own.
  EXPECT_NE(queued[2].display_list, queued[5].display_list);
  for (ImageContextImpl* context : {resource, other, y_plane, uv_plane})
    EXPECT_FALSE(context->mailbox_holder().sync_token.HasData());

  // What was queued replays without fault.
  output_surface_->Flush();
  FinishGpuWork();
  EXPECT_FALSE(surface()->impl_on_gpu_for_testing()->context_lost());
  // Gives up the contexts behind all the raw pointers above, so this comes after the last check
  // that uses them.
  output_surface_->ReleaseImageContexts(std::move(owned));
  FinishGpuWork();
}

class CountingContextLostObserver : public ContextLostObserver {
 public:
  // Adds up and doesn't just set a flag, so that a loss reported twice can be told from one.
  void OnContextLost() override { ++lost; }
  int lost = 0;
};

TEST_F(SkiaOutputSurfaceImplTest, ContextLossReachesObserversAndStopsRenderPassPaints) {
  CountingContextLostObserver observer;
  output_surface_->AddContextLostObserver(&observer);
  // Registered a second time on purpose: the count of 1 below shows that a repeated registration
  // doesn't bring a second call.
  output_surface_->AddContextLostObserver(&observer);
  // The loss has to happen on the GPU thread, where the shared context state is used, so it is
  // queued there like other GPU work.
  output_surface_->ScheduleGpuTaskForTesting(
      base::BindOnce(&gpu::SharedContextState::MarkContextLost,
                     base::Unretained(dependency_->context_state()), gpu::error::kUnknown),
      {});
  FinishGpuWork();
  // The GPU thread knows of the loss by now, but the observer belongs to the display's thread and
  // hears of it only when that thread runs its posted tasks.
  EXPECT_EQ(observer.lost, 0);
  task_environment_.RunUntilIdle();
  EXPECT_EQ(observer.lost, 1);
  // Without a Skia context nothing can be characterised, so no render pass is painted.
  EXPECT_EQ(output_surface_->BeginPaintRenderPass(AggregatedRenderPassId::FromUnsafeValue(1),
                                                  kResourceSize, kPassFormat, false, nullptr,
                                                  gpu::Mailbox::GenerateForSharedImage()),
            nullptr);
  // The observer is a local and ends before TearDown destroys the surface, so it has to be taken
  // off the list here. One removal is enough despite the two registrations.
  output_surface_->RemoveContextLostObserver(&observer);
}

// Everything the display hears from its output surface, in order.
class SwapRecordingClient : public OutputSurfaceClient {
 public:
  void DidReceiveSwapBuffersAck(const gfx::SwapTimings&, gfx::GpuFenceHandle) override {
    log.push_back("ack");
  }
  // The rectangle is part of the entry, so a test can tell a whole redraw from a partial one.
  void SetNeedsRedrawRect(const gfx::Rect& damage_rect) override {
    log.push_back("redraw " + damage_rect.ToString());
  }
  // Kept out of the log, so that the expected logs don't have to allow for these responses.
  void DidReceiveTextureInUseResponses(const std::vector<gpu::TextureInUseResponse>&) override {}
  void DidReceiveCALayerParams(const gfx::CALayerParams&) override { log.push_back("ca"); }
  void DidSwapWithSize(const gfx::Size& pixel_size) override {
    log.push_back("size " + pixel_size.ToString());
  }
  void DidReceivePresentationFeedback(const gfx::PresentationFeedback&) override {
    log.push_back("presented");
  }
  void DidReceiveReleasedOverlays(const std::vector<gpu::Mailbox>&) override {
    log.push_back("released overlays");
  }

  std::vector<std::string> log;
};

// What a scripted device is and does; the test writes it between frames, the device reads it
// on the GPU thread.
struct DeviceScript {
  // This count and the three flags after it are copied into the device's capabilities when it is
  // built, so they must be set before UseScriptedDevice. Changing them later has no effect on that
  // device.
  int number_of_buffers = 2;
  bool dynamic_frame_buffers = false;
  bool reports_damage = false;
  bool preserves_buffer_content = false;
  // Result, damage area and feedback are read at each swap. A test may change them between frames,
  // but only once the GPU thread has finished the frame before.
  gfx::SwapResult result = gfx::SwapResult::ACK;
  std::optional<gfx::Rect> damage_area;
  gfx::PresentationFeedback feedback;
  // The counters and the vsync flag are atomic because the GPU thread writes them and the test's
  // thread reads them. The vector below isn't, so it may be read only after a wait for the GPU
  // thread.
  std::atomic<int> allocated{0};
  std::atomic<int> released{0};
  std::atomic<bool> vsync_enabled{false};
  // The allocate flag of each paint.
  std::vector<bool> paint_allocations;
};

// An offscreen device that completes each swap as its script says.
class ScriptedDevice : public SkiaOutputDeviceOffscreen {
 public:
  // The script is held by pointer and must outlive the device. The fixture sees to that by
  // destroying the surface in TearDown, before its script_ member goes.
  ScriptedDevice(base::scoped_refptr<gpu::SharedContextState> context_state,
                 gpu::MemoryTracker* memory_tracker, DeviceScript* script,
                 SwapCompleteCallback callback)
      : SkiaOutputDeviceOffscreen(std::move(context_state), gfx::SurfaceOrigin::kTopLeft,
                                  /*has_alpha=*/true, memory_tracker, std::move(callback)),
        script_(script) {
    capabilities_.number_of_buffers = script->number_of_buffers;
    capabilities_.supports_dynamic_frame_buffer_allocation = script->dynamic_frame_buffers;
    capabilities_.damage_area_from_skia_output_device = script->reports_damage;
    capabilities_.preserve_buffer_content = script->preserves_buffer_content;
  }

  // Completes the swap at once, on the GPU thread, and reports the presentation after the
  // completion; that is why the tests expect "ack" ahead of "presented".
  void SwapBuffers(PresentationCallback feedback, OutputSurfaceFrame frame) override {
    // The base is given an empty callback because the real one is run below with the scripted
    // feedback.
    StartSwapBuffers(PresentationCallback());
    // Copied out first, since the frame is moved in the same call that needs its size, and the
    // order in which arguments are evaluated isn't fixed.
    const gfx::Size size = frame.size;
    FinishSwapBuffers(gfx::SwapCompletionResult(script_->result), size, std::move(frame),
                      script_->damage_area);
    std::move(feedback).Run(script_->feedback);
  }
  // Only counts, and reports success, so the surface goes on as if the buffers existed.
  bool AllocateFrameBuffers(int count) override {
    script_->allocated += count;
    return true;
  }
  void ReleaseOneFrameBuffer() override { ++script_->released; }
  void SetGpuVSyncEnabled(bool enabled) override { script_->vsync_enabled = enabled; }

 protected:
  SkSurface* BeginPaint(bool allocate_frame_buffer,
                        std::vector<GrBackendSemaphore>* end_semaphores) override {
    // Notes the flag and then paints as the offscreen device would, so the vector gets one entry
    // per paint in frame order.
    script_->paint_allocations.push_back(allocate_frame_buffer);
    return SkiaOutputDeviceOffscreen::BeginPaint(allocate_frame_buffer, end_semaphores);
  }

 private:
  DeviceScript* const script_;
};

// Adds a bound client and a scripted device. The device isn't installed by SetUp, because the
// script has to be filled in first; tests that don't ask for it run on the surface's own offscreen
// device.
class SkiaOutputSurfaceImplSwapTest : public SkiaOutputSurfaceImplTest {
 protected:
  using SkiaOutputSurfaceImplTest::SkiaOutputSurfaceImplTest;

  void SetUp() override {
    SkiaOutputSurfaceImplTest::SetUp();
    // A skip in the base SetUp returns only from there, and output_surface_ is still null in that
    // case.
    if (IsSkipped()) return;
    output_surface_->BindToClient(&client_);
  }

  // Replaces the device with a scripted one and reshapes it.
  void UseScriptedDevice() {
    // The device is built inside the closure because the callback that reports finished swaps is
    // supplied there. Pointers to the dependency, the memory tracker and the script are bound, all
    // owned by the fixture or its controller.
    surface()->SetOutputDeviceForTesting(base::BindOnce(
        [](ThreadSkiaOutputSurfaceDependency* dependency, gpu::MemoryTracker* tracker,
           DeviceScript* script, SkiaOutputDevice::SwapCompleteCallback callback) {
          return std::unique_ptr<SkiaOutputDevice>(std::make_unique<ScriptedDevice>(
              dependency->GetSharedContextState(), tracker, script, std::move(callback)));
        },
        dependency_, controller_->controller_on_gpu()->memory_tracker(), &script_));
    // The new device hasn't been given a shape yet, so it gets the one the fixture gave the first
    // device.
    output_surface_->Reshape(kSurfaceSize, 1.0f, gfx::ColorSpace::CreateSRGB(),
                             gfx::BufferFormat::RGBA_8888, false);
  }

  // Paints a root frame and swaps it with `damage` (the whole surface when none), or skips
  // the swap with it; the GPU half has run it all on return.
  void PaintAndSwap(std::optional<gfx::Rect> damage, bool skip = false) {
    // The ASSERT returns from this helper only. Completions are still pending when it returns, so
    // a caller that checks the client or the damage history runs the task environment next.
    SkCanvas* root = output_surface_->BeginPaintCurrentFrame();
    ASSERT_TRUE(root);
    root->clear(SK_ColorBLUE);
    output_surface_->EndPaint(base::OnceClosure());
    if (skip) {
      // The frame was painted but isn't shown; its damage is handed on so that a later buffer can
      // still be brought up to date.
      output_surface_->SwapBuffersSkipped(damage.value_or(gfx::Rect(kSurfaceSize)));
    } else {
      OutputSurfaceFrame frame;
      // The scripted device reports this size back, so it has to be set even though the surface
      // already knows its own.
      frame.size = kSurfaceSize;
      frame.partial_swap_rect = damage;
      output_surface_->SwapBuffers(std::move(frame));
    }
    output_surface_->Flush();
    FinishGpuWork();
  }

  SwapRecordingClient client_;
  DeviceScript script_;
};

// A frame's resources are read-locked until the finished closure of its paint runs; that must
// happen once the frame is submitted, or they never go back to their clients.
TEST_F(SkiaOutputSurfaceImplSwapTest, SwapsCompleteInOrderAndReleaseTheFramesResources) {
  // Without this the client gets no "size" entries, as the tests that leave it out show.
  output_surface_->SetNeedsSwapSizeNotifications(true);
  std::unique_ptr<ExternalUseClient::ImageContext> context = output_surface_->CreateImageContext(
      MakeResource(SK_ColorGREEN), kResourceSize, kRGBA, false, std::nullopt, nullptr, false);
  // Atomic because the finished closures aren't run by this thread: it sits in FinishGpuWork and
  // hasn't run its own tasks when the count is checked.
  std::atomic<int> unlocked{0};
  for (int frame = 0; frame < 2; ++frame) {
    SkCanvas* root = output_surface_->BeginPaintCurrentFrame();
    ASSERT_TRUE(root);
    output_surface_->MakePromiseSkImage(context.get());
    root->drawImage(context->image().get(), 0, 0);
    output_surface_->EndPaint(
        base::BindOnce([](std::atomic<int>* unlocked) { ++*unlocked; }, &unlocked));
    OutputSurfaceFrame swap;
    swap.size = kSurfaceSize;
    output_surface_->SwapBuffers(std::move(swap));
    // Flushed frame by frame, but waited for only after the loop, so both swaps can be under way
    // together.
    output_surface_->Flush();
  }
  FinishGpuWork();
  // Reached without running this thread's tasks, so the resources are unlocked as soon as the GPU
  // work is done and not when the completion arrives.
  EXPECT_EQ(unlocked, 2);
  // Completions come back as posted tasks, one set per swap.
  EXPECT_TRUE(client_.log.empty());
  task_environment_.RunUntilIdle();
  const std::vector<std::string> expected = {"ack", "size 8x8", "presented",
                                             "ack", "size 8x8", "presented"};
  EXPECT_EQ(client_.log, expected);

  std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> contexts;
  contexts.push_back(std::move(context));
  output_surface_->ReleaseImageContexts(std::move(contexts));
  FinishGpuWork();
}

// The renderer's read lock on a client's resource is released by the frame's paint once its
// GPU work is done, so the resource can go back to the client after the swap.
TEST_F(SkiaOutputSurfaceImplSwapTest, AReadLockedResourceGoesBackAfterItsFrameIsSwapped) {
  // Declared ahead of the provider, whose return callback holds its address.
  std::vector<ReturnedResource> returned;
  DisplayResourceProviderSkia resource_provider;
  const int child = resource_provider.CreateChild(
      base::BindRepeating(
          [](std::vector<ReturnedResource>* out, std::vector<ReturnedResource> in) {
            for (ReturnedResource& one : in) out->push_back(std::move(one));
          },
          &returned),
      {});
  RendererSettings settings;
  OverlayProcessorStub overlay_processor;
  // The renderer is given plain pointers to the settings, provider and overlay processor, so these
  // are declared before it and destroyed after it.
  TestSkiaRenderer renderer(&settings, &debug_settings_, output_surface_.get(),
                            &resource_provider, &overlay_processor, output_surface_.get());
  renderer.Initialize();
  renderer.SetVisible(true);

  TransferableResource resource;
  resource.id = ResourceId::FromUnsafeValue(1);
  resource.size = kResourceSize;
  resource.mailbox_holder = MakeResource(SK_ColorGREEN);
  // Asks for the read lock this test is about: the provider may not give the resource back until
  // the frame that read it has finished on the GPU.
  resource.read_lock_fences_enabled = true;
  resource_provider.ReceiveFromChild(child, {resource});
  // The child's id means nothing to the renderer. The provider gave the resource an id of its own
  // on arrival, and the quad must use that one.
  const ResourceId local = resource_provider.GetChildToParentMap(child).at(resource.id);
  AggregatedRenderPassList passes;
  passes.push_back(std::make_unique<AggregatedRenderPass>());
  passes.back()->SetNew(AggregatedRenderPassId::FromUnsafeValue(1), gfx::Rect(kSurfaceSize),
                        gfx::Rect(kSurfaceSize), gfx::Transform());
  AddTestTextureQuad(passes.back().get(), gfx::Rect(kResourceSize), local);
  renderer.DecideRenderPassAllocationsForFrame(passes);
  renderer.DrawFrame(&passes, 1.0f, kSurfaceSize, gfx::DisplayColorSpaces(), {});
  renderer.SwapBuffers({});
  FinishGpuWork();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(client_.log, (std::vector<std::string>{"ack", "presented"}));

  // The client no longer uses it and the frame that read it is done with it.
  resource_provider.DeclareUsedResourcesFromChild(child, {});
  ASSERT_EQ(returned.size(), 1u);
  EXPECT_EQ(returned[0].id, resource.id);
  EXPECT_FALSE(returned[0].lost);
  resource_provider.DestroyChild(child);
}

// Swaps in flight together complete in the order they were made; the scripted device reports
// each frame's own size, which tells them apart.
TEST_F(SkiaOutputSurfaceImplSwapTest, CompletionsArriveInSwapOrder) {
  UseScriptedDevice();
  output_surface_->SetNeedsSwapSizeNotifications(true);
  // The sizes 1x1, 2x2 and 3x3 serve only as labels that come back with the completions; the
  // surface stays 8x8. The flush comes after the loop, so all three swaps are sent together.
  for (int side = 1; side <= 3; ++side) {
    output_surface_->BeginPaintCurrentFrame()->clear(SK_ColorRED);
    output_surface_->EndPaint(base::OnceClosure());
    OutputSurfaceFrame frame;
    frame.size = gfx::Size(side, side);
    output_surface_->SwapBuffers(std::move(frame));
  }
  output_surface_->Flush();
  FinishGpuWork();
  task_environment_.RunUntilIdle();
  const std::vector<std::string> expected = {"ack", "size 1x1", "presented", "ack", "size 2x2",
                                             "presented", "ack", "size 3x3", "presented"};
  EXPECT_EQ(client_.log, expected);
}

// With three buffers, the next one to be painted last held the frame three swaps back, so it lacks
// the damage of the latest two swaps. When fewer than two are known, the whole surface counts as
// damaged.
TEST_F(SkiaOutputSurfaceImplSwapTest, DamageHistoryOfThreeBuffers) {
  // Chosen so that the unions differ: a and b give 6x6 at (0, 0), b and c 3x6 at (4, 0), a and c
  // 7x2 at (0, 0), and all three 7x6 at (0, 0). A history that keeps the wrong entry can't match
  // by chance.
  const gfx::Rect a(0, 0, 2, 2), b(4, 4, 2, 2), c(6, 0, 1, 1);
  const gfx::Rect whole(kSurfaceSize);
  struct Step {
    // No value means a swap of the whole surface.
    std::optional<gfx::Rect> damage;
    // A skipped swap shows no new buffer, so it doesn't push out an older entry. In the case
    // below, a and b both still count, and c is merged into b.
    bool skip = false;
    bool nak = false;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    gfx::Rect expected;
  } kCases[] = {
      {"nothing swapped", {}, whole},
      {"one swap", {{a}}, whole},
      {"two swaps", {{a}, {b}}, gfx::UnionRects(a, b)},
      {"the oldest is forgotten", {{a}, {b}, {c}}, gfx::UnionRects(b, c)},
      {"a full swap", {{a}, {std::nullopt}}, whole},
      {"a skipped swap adds to the frame before",
       {{a}, {b}, {c, /*skip=*/true}},
       gfx::UnionRects(a, gfx::UnionRects(b, c))},
      // Last: the GPU half then shows only whole frames until one comes, which changes
      // nothing here; so each recreation is asked for by a whole frame.
      {"recreated buffers forget the history",
       {{a}, {std::nullopt, false, /*nak=*/true}},
       whole},
      {"one swap after recreated buffers",
       {{a}, {std::nullopt, false, /*nak=*/true}, {c}},
       whole},
      {"two swaps after recreated buffers",
       {{a}, {std::nullopt, false, /*nak=*/true}, {a}, {c}},
       gfx::UnionRects(a, c)},
  };
  // Set before the device is made, because the device copies the count into its capabilities then.
  script_.number_of_buffers = 3;
  UseScriptedDevice();
  for (const auto& test_case : kCases) {
    SCOPED_TRACE(test_case.name);
    output_surface_->Reshape(kSurfaceSize, 1.0f, gfx::ColorSpace::CreateSRGB(),
                             gfx::BufferFormat::RGBA_8888, false);
    for (const Step& step : test_case.steps) {
      // Emptied for each step, so that the first entry checked below belongs to this step's swap.
      client_.log.clear();
      // Writing to the script is allowed here because PaintAndSwap waited for the GPU thread in
      // the step before.
      script_.result = step.nak ? gfx::SwapResult::NAK_RECREATE_BUFFERS : gfx::SwapResult::ACK;
      PaintAndSwap(step.damage, step.skip);
      // The display half learns of recreated buffers from the completion, so that has to be
      // delivered before the next step, or the history would still hold the old damage.
      task_environment_.RunUntilIdle();
      // A whole redraw is asked for before the swap is acknowledged.
      if (step.nak) {
        ASSERT_FALSE(client_.log.empty());
        EXPECT_EQ(client_.log.front(), "redraw " + whole.ToString());
      }
    }
    EXPECT_EQ(output_surface_->GetCurrentFramebufferDamage(), test_case.expected);
  }
}

TEST_F(SkiaOutputSurfaceImplSwapTest, DamageReportedByTheDeviceIsUsedWhenItAsks) {
  script_.reports_damage = true;
  UseScriptedDevice();
  // Nothing has been swapped yet, so no reported area exists and the whole surface counts.
  EXPECT_EQ(output_surface_->GetCurrentFramebufferDamage(), gfx::Rect(kSurfaceSize));
  // Lies apart from the swap's own rectangle at (0, 0), so the answer shows which of the two was
  // used.
  script_.damage_area = gfx::Rect(3, 3, 2, 2);
  PaintAndSwap(gfx::Rect(0, 0, 1, 1));
  // The device's area travels with the swap completion, so it is known only after that task has
  // run.
  task_environment_.RunUntilIdle();
  EXPECT_EQ(output_surface_->GetCurrentFramebufferDamage(), gfx::Rect(3, 3, 2, 2));
}

// A partial swap into a buffer that keeps its content leaves the rest valid.
TEST_F(SkiaOutputSurfaceImplSwapTest, PreservedBuffersInvalidateMoreThanTheDamage) {
  // The fixture's first device is the point of comparison: it doesn't keep its content, so the
  // flag starts out true.
  EXPECT_TRUE(output_surface_->capabilities().only_invalidates_damage_rect);
  script_.preserves_buffer_content = true;
  UseScriptedDevice();
  // Read right after the device was replaced, with no wait in between: the surface must have taken
  // over the new device's capabilities by the time UseScriptedDevice returns.
  EXPECT_FALSE(output_surface_->capabilities().only_invalidates_damage_rect);
}

TEST_F(SkiaOutputSurfaceImplSwapTest, VSyncTicksAndRequestsCrossBetweenThreads) {
  UseScriptedDevice();
  std::vector<std::pair<base::TimeTicks, base::TimeDelta>> ticks;
  output_surface_->SetGpuVSyncCallback(base::BindRepeating(
      [](std::vector<std::pair<base::TimeTicks, base::TimeDelta>>* ticks,
         base::TimeTicks timebase, base::TimeDelta interval) {
        ticks->emplace_back(timebase, interval);
      },
      &ticks));
  // An arbitrary moment; it only has to arrive unchanged.
  const base::TimeTicks tick = base::TimeTicks() + base::Milliseconds(3);
  // Runs the GPU half's own callback on the GPU thread, as a device would for a real tick.
  output_surface_->ScheduleGpuTaskForTesting(
      base::BindOnce(
          [](SkiaOutputSurfaceImplOnGpu* impl_on_gpu, base::TimeTicks tick) {
            impl_on_gpu->GetGpuVSyncCallback().Run(tick, base::Milliseconds(16));
          },
          surface()->impl_on_gpu_for_testing(), tick),
      {});
  FinishGpuWork();
  // The GPU thread has already reported the tick, but the caller's callback must run on the thread
  // that set it, so nothing is seen until that thread runs its tasks.
  EXPECT_TRUE(ticks.empty());
  task_environment_.RunUntilIdle();
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0].first, tick);
  EXPECT_EQ(ticks[0].second, base::Milliseconds(16));

  // The other direction: the request is made here and has to reach the device on the GPU thread,
  // where it sets the script's atomic flag.
  output_surface_->SetGpuVSyncEnabled(true);
  FinishGpuWork();
  EXPECT_TRUE(script_.vsync_enabled);
}

// The offscreen device keeps the logical orientation, so no hint is applied.
TEST_F(SkiaOutputSurfaceImplSwapTest, DisplayTransformIsNoneForALogicalDevice) {
  output_surface_->SetDisplayTransformHint(gfx::OVERLAY_TRANSFORM_ROTATE_90);
  EXPECT_EQ(output_surface_->GetDisplayTransform(), gfx::OVERLAY_TRANSFORM_NONE);
}

TEST_F(SkiaOutputSurfaceImplSwapTest, TestCapabilitiesSetTheOriginOnBothSides) {
  surface()->SetCapabilitiesForTesting(gfx::SurfaceOrigin::kBottomLeft);
  // The display half knows the new origin at once. The GPU half's device is checked further down,
  // after a frame has been through it.
  EXPECT_EQ(output_surface_->capabilities().output_surface_origin, gfx::SurfaceOrigin::kBottomLeft);
  output_surface_->Reshape(kSurfaceSize, 1.0f, gfx::ColorSpace::CreateSRGB(),
                           gfx::BufferFormat::RGBA_8888, false);
  PaintAndSwap(std::nullopt);
  // The device belongs to the GPU thread; it can be read from here because PaintAndSwap waited
  // until that thread was done.
  EXPECT_EQ(surface()->impl_on_gpu_for_testing()->output_device()->capabilities()
                .output_surface_origin,
            gfx::SurfaceOrigin::kBottomLeft);
  EXPECT_FALSE(surface()->impl_on_gpu_for_testing()->context_lost());
  task_environment_.RunUntilIdle();
  EXPECT_EQ(client_.log, (std::vector<std::string>{"ack", "presented"}));
}

// Only a presentation with the kVSync flag updates the parameters. An interval of zero is unknown
// and is replaced by 16666 microseconds, about one frame at 60 Hz, while a given one, here 8 ms,
// is passed on as it is.
TEST_F(SkiaOutputSurfaceImplSwapTest, VSyncPresentationsUpdateTheVSyncParameters) {
  const base::TimeTicks presented = base::TimeTicks() + base::Milliseconds(5);
  const struct {
    const char* name;
    uint32_t flags;
    base::TimeDelta interval;
    std::optional<base::TimeDelta> expected;
  } kCases[] = {
      {"vsync, unknown interval", gfx::PresentationFeedback::kVSync, base::TimeDelta(),
       base::Microseconds(16666)},
      {"vsync", gfx::PresentationFeedback::kVSync, base::Milliseconds(8), base::Milliseconds(8)},
      {"no vsync", 0, base::Milliseconds(8), std::nullopt},
  };
  UseScriptedDevice();
  for (const auto& test_case : kCases) {
    SCOPED_TRACE(test_case.name);
    // Empty at the start of each case, so the case without vsync can check that the callback
    // wasn't run.
    std::optional<std::pair<base::TimeTicks, base::TimeDelta>> reported;
    // Set again for each case because it writes to that case's local variable; the earlier
    // callback must be replaced before the next swap completes.
    output_surface_->SetUpdateVSyncParametersCallback(base::BindRepeating(
        [](std::optional<std::pair<base::TimeTicks, base::TimeDelta>>* reported,
           base::TimeTicks timebase, base::TimeDelta interval) {
          *reported = std::make_pair(timebase, interval);
        },
        &reported));
    script_.feedback = gfx::PresentationFeedback(presented, test_case.interval, test_case.flags);
    client_.log.clear();
    PaintAndSwap(std::nullopt);
    task_environment_.RunUntilIdle();
    EXPECT_EQ(client_.log, (std::vector<std::string>{"ack", "presented"}));
    if (test_case.expected) {
      ASSERT_TRUE(reported);
      EXPECT_EQ(reported->first, presented);
      EXPECT_EQ(reported->second, *test_case.expected);
    } else {
      EXPECT_FALSE(reported);
    }
  }
}

// Observers are told in registration order; one may remove itself while told.
class OrderedContextLostObserver : public ContextLostObserver {
 public:
  // With remove_from null the observer stays registered; otherwise it takes itself off that
  // surface as soon as it is told.
  OrderedContextLostObserver(const char* name, std::vector<std::string>* log,
                             SkiaOutputSurface* remove_from = nullptr)
      : name_(name), log_(log), remove_from_(remove_from) {}
  void OnContextLost() override {
    log_->push_back(name_);
    // Changes the list while the surface is going through it, so the surface has to cope with that
    // and still reach the observers that follow.
    if (remove_from_) remove_from_->RemoveContextLostObserver(this);
  }

 private:
  const char* const name_;
  std::vector<std::string>* const log_;
  SkiaOutputSurface* const remove_from_;
};

TEST_F(SkiaOutputSurfaceImplSwapTest, LossReachesObserversInOrder) {
  std::vector<std::string> told;
  OrderedContextLostObserver first("first", &told);
  OrderedContextLostObserver leaving("leaving", &told, output_surface_.get());
  // Registered behind the one that leaves: it is the observer that would be skipped if a removal
  // shifted the list under the loop.
  OrderedContextLostObserver last("last", &told);
  for (ContextLostObserver* observer : {static_cast<ContextLostObserver*>(&first),
                                        static_cast<ContextLostObserver*>(&leaving),
                                        static_cast<ContextLostObserver*>(&last)}) {
    output_surface_->AddContextLostObserver(observer);
  }
  output_surface_->ScheduleGpuTaskForTesting(
      base::BindOnce(&gpu::SharedContextState::MarkContextLost,
                     base::Unretained(dependency_->context_state()), gpu::error::kUnknown),
      {});
  FinishGpuWork();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(told, (std::vector<std::string>{"first", "leaving", "last"}));
  // The middle observer has already removed itself, so only the other two are left to take off
  // before they go out of scope.
  output_surface_->RemoveContextLostObserver(&first);
  output_surface_->RemoveContextLostObserver(&last);
}

// Frame buffers come and go with the frames when the device lets them.
class SkiaOutputSurfaceImplFrameBufferTest : public SkiaOutputSurfaceImplSwapTest {
 protected:
  // Mock time makes the idle delay exact to the millisecond and saves waiting for it.
  SkiaOutputSurfaceImplFrameBufferTest()
      : SkiaOutputSurfaceImplSwapTest(base::test::TaskEnvironment::TimeSource::MOCK_TIME) {}

  void SetUp() override {
    SkiaOutputSurfaceImplSwapTest::SetUp();
    if (IsSkipped()) return;
    // Filled in before UseScriptedDevice, as the device reads the buffer count and the dynamic
    // flag when it is made.
    script_.number_of_buffers = 3;
    script_.dynamic_frame_buffers = true;
    UseScriptedDevice();
  }
  void TearDown() override {
    SkiaOutputSurfaceImplSwapTest::TearDown();
    // The devices' latency trackers go on the pool, which runs only when time is moved.
    task_environment_.RunUntilIdle();
  }

  // Three frames in flight at once make three buffers, one per frame.
  void GrowToThreeBuffers() {
    // PaintAndSwap waits for the GPU thread but doesn't run this thread's tasks, so the surface
    // hasn't heard of any completion. In its view all three swaps are still under way, and each
    // frame needs another buffer. Running the tasks inside the loop would let it reuse one
    // instead.
    for (int frame = 0; frame < 3; ++frame) {
      // A buffer that is about to be allocated holds nothing, so the whole surface has to be
      // painted.
      EXPECT_EQ(output_surface_->GetCurrentFramebufferDamage(), gfx::Rect(kSurfaceSize));
      PaintAndSwap(gfx::Rect(0, 0, 1, 1));
    }
    task_environment_.RunUntilIdle();
    EXPECT_EQ(script_.paint_allocations, (std::vector<bool>{true, true, true}));
  }
};

TEST_F(SkiaOutputSurfaceImplFrameBufferTest, ASpareBufferGoesAfterElevenSwapsThatLeftIt) {
  GrowToThreeBuffers();
  // The completion is delivered after each swap, so no two are under way at once and the third
  // buffer stays unused. Ten such swaps must not release it yet.
  for (int swap = 1; swap <= 10; ++swap) {
    PaintAndSwap(gfx::Rect(0, 0, 1, 1));
    task_environment_.RunUntilIdle();
  }
  EXPECT_EQ(script_.released, 0);
  PaintAndSwap(gfx::Rect(0, 0, 1, 1));
  EXPECT_EQ(script_.released, 1);
  // Three paints from growing, ten from the loop and the last one make 14. Only the first three
  // were asked to allocate.
  EXPECT_EQ(script_.paint_allocations.size(), 14u);
  EXPECT_EQ(std::count(script_.paint_allocations.begin(), script_.paint_allocations.end(), true),
            3);
}

TEST_F(SkiaOutputSurfaceImplFrameBufferTest, IdleBuffersAreReleasedAndRestored) {
  GrowToThreeBuffers();
  output_surface_->OnObservingBeginFrameSourceChanged(false);
  // One millisecond short of the limit: 4999 ms without begin frames keeps the buffers, and the
  // next step brings it to 5000 ms, which releases them.
  task_environment_.FastForwardBy(base::Milliseconds(4999));
  // The release is carried out on the GPU thread, so the count can be trusted, zero included, only
  // after a wait.
  FinishGpuWork();
  EXPECT_EQ(script_.released, 0);
  task_environment_.FastForwardBy(base::Milliseconds(1));
  FinishGpuWork();
  // The buffer on screen stays.
  EXPECT_EQ(script_.released, 2);

  // Restores the two buffers straight away, without a frame being painted, so the count of three
  // is back before the next paint.
  output_surface_->OnObservingBeginFrameSourceChanged(true);
  FinishGpuWork();
  EXPECT_EQ(script_.allocated, 2);
  // The restored buffers hold nothing of the earlier frames.
  EXPECT_EQ(output_surface_->GetCurrentFramebufferDamage(), gfx::Rect(kSurfaceSize));
  PaintAndSwap(gfx::Rect(0, 0, 1, 1));
  // The buffers were allocated when observing resumed, so the paint itself doesn't need to
  // allocate one.
  EXPECT_EQ(script_.paint_allocations.back(), false);
}

// A dependency that counts the GPU halves registered with it, and may fail to make a surface.
class CountingDependency : public ThreadSkiaOutputSurfaceDependency {
 public:
  // The choice to fail is fixed at construction, because the surface is asked for on the GPU
  // thread while the test's thread waits in Create.
  CountingDependency(TestGpuThread* gpu, bool fail_surface)
      : ThreadSkiaOutputSurfaceDependency(gpu), fail_surface_(fail_surface) {}

  base::scoped_refptr<gl::GLSurface> CreateGLSurface(
      base::WeakPtr<gpu::ImageTransportSurfaceDelegate> delegate,
      gl::GLSurfaceFormat format) override {
    // A null surface makes the GPU half's setup fail, and Create then has to return null.
    if (fail_surface_) return nullptr;
    return ThreadSkiaOutputSurfaceDependency::CreateGLSurface(std::move(delegate), format);
  }
  // Counted and not passed on to the base. The register and unregister counts stay apart, so a
  // test can see that a half was both made and ended.
  void RegisterDisplayContext(gpu::DisplayContext*) override { ++registered; }
  void UnregisterDisplayContext(gpu::DisplayContext*) override { ++unregistered; }

  // Atomic because the GPU half registers from its own thread while the test reads the counts from
  // another.
  std::atomic<int> registered{0};
  std::atomic<int> unregistered{0};

 private:
  const bool fail_surface_;
};

// A frame filled with `color`, swapped and sent to the GPU side.
void PaintSwapAndFlush(SkiaOutputSurface* output_surface, SkColor color) {
  // The surface must have been reshaped already, since the canvas is used without a check. This
  // returns without waiting, so the frame may still be in progress on the GPU side.
  output_surface->BeginPaintCurrentFrame()->clear(color);
  output_surface->EndPaint(base::OnceClosure());
  output_surface->SwapBuffers(OutputSurfaceFrame());
  output_surface->Flush();
}

TEST(SkiaOutputSurfaceImplLifeTest, CreationAndDestructionWaitForTheGpuSide) {
  if (!gl::init::CreateOffscreenGLSurface(gfx::Size())) GTEST_SKIP() << "no EGL";
  base::test::TaskEnvironment task_environment;
  TestGpuThread gpu;
  for (const bool fail : {true, false}) {
    SCOPED_TRACE(fail ? "failing" : "working");
    auto owned = std::make_unique<CountingDependency>(&gpu, fail);
    // Kept for reading the counts after ownership moves into the controller, and usable until the
    // controller goes.
    CountingDependency* dependency = owned.get();
    auto controller = std::make_unique<DisplayCompositorMemoryAndTaskController>(std::move(owned));
    std::unique_ptr<SkiaOutputSurface> output_surface =
        SkiaOutputSurfaceImpl::Create(controller.get(), RendererSettings(), nullptr);
    // Read straight after Create with no other wait, so Create itself must have waited for the GPU
    // half.
    EXPECT_EQ(dependency->registered, 1);
    if (fail) {
      // The GPU half that was made is gone by the time Create returns.
      EXPECT_FALSE(output_surface);
      EXPECT_EQ(dependency->unregistered, 1);
      continue;
    }
    ASSERT_TRUE(output_surface);
    EXPECT_EQ(dependency->unregistered, 0);
    SwapRecordingClient client;
    output_surface->BindToClient(&client);
    output_surface->Reshape(kSurfaceSize, 1.0f, gfx::ColorSpace::CreateSRGB(),
                            gfx::BufferFormat::RGBA_8888, false);
    PaintSwapAndFlush(output_surface.get(), SK_ColorRED);
    // Reset by hand, because the client is declared after the surface and would otherwise be
    // destroyed before it. The destructor has to wait for the GPU half to end, which the count on
    // the next line shows.
    output_surface.reset();
    EXPECT_EQ(dependency->unregistered, 1);
    // The completion posted before the teardown finds nobody to tell.
    task_environment.RunUntilIdle();
    EXPECT_TRUE(client.log.empty());
    // Goes after the surface, which was created with a pointer to it. The dependency, and with it
    // the counts, ends here.
    controller.reset();
  }
}

// Runs the first tasks it is given on a real sequence and drops every later one unrun on the
// GPU thread, as a sequence that went before its thread does.
class DroppingSequence : public gpu::SingleTaskSequence {
 public:
  // The real sequence is kept for the first runs tasks and for its id; the count says how many
  // tasks may still go through.
  DroppingSequence(std::unique_ptr<gpu::SingleTaskSequence> real, TestGpuThread* gpu, int runs)
      : real_(std::move(real)), gpu_(gpu), runs_(runs) {}

  gpu::SequenceId GetSequenceId() override { return real_->GetSequenceId(); }
  void ScheduleTask(base::OnceClosure task, std::vector<gpu::SyncToken> fences,
                    gpu::ReportingCallback report) override {
    // With runs at 1, the first call sees 1 and passes the task on, the second sees 0 and drops
    // it. The count goes on below zero after that, and the test for greater than zero keeps
    // dropping.
    if (runs_-- > 0) {
      real_->ScheduleTask(std::move(task), std::move(fences), std::move(report));
      return;
    }
    // The task is moved into a closure that does nothing, so it is destroyed unrun, and on the GPU
    // thread. Whatever it carries, such as the signal a waiting thread depends on, ends there too.
    gpu_->thread().task_runner()->PostTask(
        FROM_HERE, base::BindOnce([](base::OnceClosure dropped) {}, std::move(task)));
  }
  void ScheduleOrRetainTask(base::OnceClosure task, std::vector<gpu::SyncToken> fences) override {
    // Sent through the same count, so a retained task can't slip past the limit.
    ScheduleTask(std::move(task), std::move(fences), gpu::ReportingCallback());
  }

 private:
  const std::unique_ptr<gpu::SingleTaskSequence> real_;
  TestGpuThread* const gpu_;
  int runs_;
};

class DroppingDependency : public ThreadSkiaOutputSurfaceDependency {
 public:
  DroppingDependency(TestGpuThread* gpu, int runs)
      : ThreadSkiaOutputSurfaceDependency(gpu), gpu_(gpu), runs_(runs) {}
  std::unique_ptr<gpu::SingleTaskSequence> CreateSequence() override {
    // Each sequence starts with the full count of its own, so the limit applies per sequence and
    // not to the dependency as a whole.
    return std::make_unique<DroppingSequence>(ThreadSkiaOutputSurfaceDependency::CreateSequence(),
                                              gpu_, runs_);
  }

 private:
  TestGpuThread* const gpu_;
  const int runs_;
};

// The compositor thread waits for the GPU side to be made and to go; a task dropped unrun
// ends the wait as a lost context would, wherever the sequence stops.
TEST(SkiaOutputSurfaceImplLifeTest, WaitsOnTasksTheSequenceDropsEnd) {
  if (!gl::init::CreateOffscreenGLSurface(gfx::Size())) GTEST_SKIP() << "no EGL";
  TestGpuThread gpu;
  // Compositor-side work runs on a thread of its own, leaving the test's thread to hand it one
  // case at a time and check the result.
  base::Thread compositor("compositor");
  ASSERT_TRUE(compositor.Start());
  // Tasks run before the drops: none; the controller's; the controller's and the surface's.
  for (const int runs : {0, 1, 2}) {
    SCOPED_TRACE(runs);
    bool made = false;
    ASSERT_TRUE(base::test::RunOn(
        compositor.task_runner().get(),
        base::BindOnce(
            [](TestGpuThread* gpu, int runs, bool* made) {
              auto controller = std::make_unique<DisplayCompositorMemoryAndTaskController>(
                  std::make_unique<DroppingDependency>(gpu, runs));
              // The controller's own setup is the first task on the sequence, so its GPU half
              // exists as soon as one task is allowed to run.
              EXPECT_EQ(controller->controller_on_gpu() != nullptr, runs > 0);
              // Called even when the controller has no GPU half. It has to return null then, and
              // must not wait for a task that won't run.
              std::unique_ptr<SkiaOutputSurface> output_surface =
                  SkiaOutputSurfaceImpl::Create(controller.get(), RendererSettings(), nullptr);
              *made = output_surface != nullptr;
              // With two runs the surface was made, but the task that ends its GPU half is
              // dropped. The destructor must come back all the same.
              output_surface.reset();
              controller.reset();
            },
            &gpu, runs, &made)));
    // A surface needs both tasks, the controller's and its own; with 0 or 1 there is none.
    EXPECT_EQ(made, runs == 2);
  }
}

// The GPU thread stops before the compositor side goes, at each point of the display's life: every
// wait ends, and the GPU halves, dropped with the tasks that carry them, end without tripping a
// check of the thread they lived on.
TEST(SkiaOutputSurfaceImplLifeTest, AGpuThreadThatStopsFirstEndsEveryWaitQuietly) {
  if (!gl::init::CreateOffscreenGLSurface(gfx::Size())) GTEST_SKIP() << "no EGL";
  base::Thread compositor("compositor");
  ASSERT_TRUE(compositor.Start());
  // The points are in order of the display's life, and each case stops the thread at one of them.
  enum class StopAt { kStart, kControllerMade, kFrameDrawn };
  const struct {
    const char* name;
    bool skia;
    StopAt stop_at;
  } cases[] = {
      {"skia, at the start", true, StopAt::kStart},
      {"skia, once the controller is made", true, StopAt::kControllerMade},
      {"skia, after a frame", true, StopAt::kFrameDrawn},
      {"gl, at the start", false, StopAt::kStart},
      {"gl, once the controller is made", false, StopAt::kControllerMade},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh GPU thread for each case, as the one before was stopped.
    TestGpuThread gpu;
    bool made = false;
    ASSERT_TRUE(base::test::RunOn(
        compositor.task_runner().get(),
        base::BindOnce(
            [](TestGpuThread* gpu, bool skia, StopAt stop_at, bool* made) {
              // Stopped before the controller is made, so no setup task can run and the controller
              // ends up without a GPU half.
              if (stop_at == StopAt::kStart) gpu->thread().Stop();
              auto controller =
                  skia ? std::make_unique<DisplayCompositorMemoryAndTaskController>(
                             std::make_unique<ThreadSkiaOutputSurfaceDependency>(gpu))
                       : std::make_unique<DisplayCompositorMemoryAndTaskController>(
                             gpu->executor(), nullptr);
              EXPECT_EQ(controller->controller_on_gpu() != nullptr, stop_at != StopAt::kStart);
              if (stop_at == StopAt::kControllerMade) gpu->thread().Stop();
              // Returning here destroys the controller on this thread with the GPU thread already
              // gone, which is what the gl cases are about.
              if (!skia) return;
              std::unique_ptr<SkiaOutputSurface> output_surface =
                  SkiaOutputSurfaceImpl::Create(controller.get(), RendererSettings(), nullptr);
              *made = output_surface != nullptr;
              // Expected in the cases that stop at the start or after the controller: Create
              // returned null, and the controller is destroyed on the way out.
              if (!output_surface) return;
              SwapRecordingClient client;
              output_surface->BindToClient(&client);
              output_surface->Reshape(kSurfaceSize, 1.0f, gfx::ColorSpace::CreateSRGB(),
                                      gfx::BufferFormat::RGBA_8888, false);
              PaintSwapAndFlush(output_surface.get(), SK_ColorRED);
              // The first frame was sent but not waited for, so the thread may be stopped with its
              // work finished or still on the way.
              gpu->thread().Stop();
              // Work for the GPU side after its thread went is dropped too.
              PaintSwapAndFlush(output_surface.get(), SK_ColorBLUE);
            },
            &gpu, c.skia, c.stop_at, &made)));
    // Only the case that lets the thread live past Create gets a surface.
    EXPECT_EQ(made, c.stop_at == StopAt::kFrameDrawn);
  }
}

// Queues a copy of the frame painted so far, swaps, and waits for the answer (null when none
// came in time).
std::unique_ptr<CopyOutputResult> CopyRootFrame(
    SkiaOutputSurface* output_surface, const copy_output::RenderPassGeometry& geometry,
    const gfx::Vector2d& scale_from = {1, 1}, const gfx::Vector2d& scale_to = {1, 1},
    CopyOutputRequest::ResultFormat format = CopyOutputRequest::ResultFormat::RGBA) {
  // The callback fills in the result before it signals, so once the wait succeeds the result can
  // be read here without a lock. It is answered from the GPU thread, so this thread needn't run
  // its tasks.
  std::unique_ptr<CopyOutputResult> result;
  base::WaitableEvent answered;
  auto request = std::make_unique<CopyOutputRequest>(
      format, CopyOutputRequest::ResultDestination::kSystemMemory,
      base::BindOnce(
          [](std::unique_ptr<CopyOutputResult>* out, base::WaitableEvent* answered,
             std::unique_ptr<CopyOutputResult> in) {
            *out = std::move(in);
            answered->Signal();
          },
          &result, &answered));
  // Equal vectors such as {2, 2} and {2, 2} mean a copy at the original size, and no ratio is set
  // for them.
  if (scale_from != scale_to) request->SetScaleRatio(scale_from, scale_to);
  // The default id asks for the root. The copy has to be queued after EndPaint and before the
  // swap, while the painted frame is still the current one.
  output_surface->CopyOutput(AggregatedRenderPassId(), geometry, gfx::ColorSpace::CreateSRGB(),
                             std::move(request), gpu::Mailbox());
  output_surface->SwapBuffers(OutputSurfaceFrame());
  output_surface->Flush();
  // Null here means no answer in time; an answer without pixels is a result whose IsEmpty is true.
  if (!answered.TimedWait(base::test::kThreadTimeout)) return nullptr;
  return result;
}

// A root copy reads the frame's own paint on the GPU thread and answers from there.
TEST_F(SkiaOutputSurfaceImplTest, RootCopyReadsTheFramesPaint) {
  SkCanvas* root = output_surface_->BeginPaintCurrentFrame();
  ASSERT_TRUE(root);
  root->clear(SK_ColorBLUE);
  SkPaint green;
  green.setColor(SK_ColorGREEN);
  // Covers x 2 to 4 and y 1 to 2. It sits off centre, so a copy that is flipped or shifted doesn't
  // match.
  root->drawRect(SkRect::MakeXYWH(2, 1, 3, 2), green);
  output_surface_->EndPaint(base::OnceClosure());
  copy_output::RenderPassGeometry geometry;
  // All three rectangles are the full surface, so nothing is cropped or scaled and result pixels
  // line up with frame pixels.
  geometry.result_bounds = geometry.result_selection = geometry.sampling_bounds =
      gfx::Rect(kSurfaceSize);
  std::unique_ptr<CopyOutputResult> result = CopyRootFrame(output_surface_.get(), geometry);
  ASSERT_TRUE(result);
  // The scoped object keeps the pixels accessible, so it is held for as long as the bitmap is
  // read.
  CopyOutputResult::ScopedSkBitmap scoped = result->ScopedAccessSkBitmap();
  const SkBitmap pixels = scoped.bitmap();
  ASSERT_EQ(pixels.width(), kSurfaceSize.width());
  for (int y = 0; y < kSurfaceSize.height(); ++y) {
    for (int x = 0; x < kSurfaceSize.width(); ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(pixels.getColor(x, y), inside ? SK_ColorGREEN : SK_ColorBLUE) << x << "," << y;
    }
  }
}

// A copy that grows along either axis is resampled with cubics, whose lobes overshoot a hard
// edge; one that only shrinks is resampled linearly and stays between the edge's two sides.
TEST_F(SkiaOutputSurfaceImplTest, CopiesThatGrowUseCubicsAndCopiesThatShrinkUseLinears) {
  // The ratios are relative to {2, 2}. {1, 1} halves both axes, 8x8 to 4x4. {3, 1} stretches x by
  // 3/2 to 12 and halves y to 4, so growth along one axis has to be enough to choose cubics.
  const struct {
    gfx::Vector2d to;
    gfx::Size size;
    bool overshoots;
  } cases[] = {{{1, 1}, {4, 4}, false}, {{3, 1}, {12, 4}, true}};
  for (const auto& c : cases) {
    SkCanvas* root = output_surface_->BeginPaintCurrentFrame();
    ASSERT_TRUE(root);
    root->clear(SkColorSetRGB(64, 64, 64));
    SkPaint light;
    light.setColor(SkColorSetRGB(192, 192, 192));
    // Makes one vertical edge at x = 4 between levels 64 and 192. Neither level is at the end of
    // the range, so an overshoot on either side is visible and not cut off at 0 or 255.
    root->drawRect(SkRect::MakeXYWH(4, 0, 4, 8), light);
    output_surface_->EndPaint(base::OnceClosure());
    copy_output::RenderPassGeometry geometry;
    // The sampled area is given in frame pixels, the bounds and selection in pixels of the scaled
    // result.
    geometry.sampling_bounds = gfx::Rect(kSurfaceSize);
    geometry.result_bounds = geometry.result_selection = gfx::Rect(c.size);
    std::unique_ptr<CopyOutputResult> result =
        CopyRootFrame(output_surface_.get(), geometry, {2, 2}, c.to);
    ASSERT_TRUE(result);
    CopyOutputResult::ScopedSkBitmap scoped = result->ScopedAccessSkBitmap();
    const SkBitmap pixels = scoped.bitmap();
    ASSERT_EQ(pixels.width(), c.size.width());
    int lowest = 255, highest = 0;
    for (int x = 0; x < pixels.width(); ++x) {
      // One row is enough, since the picture doesn't change with y, and one channel, since it is
      // grey.
      const int red = SkColorGetR(pixels.getColor(x, 1));
      lowest = std::min(lowest, red);
      highest = std::max(highest, red);
    }
    // The limits lie 2 beyond the two levels, 62 and 194, so rounding isn't taken for an
    // overshoot.
    EXPECT_EQ(lowest < 62 || highest > 194, c.overshoots) << lowest << " " << highest;
  }
}

// A result's samples in one row-major list: RGBA pixels, or the planes one after the other.
std::vector<uint32_t> ResultSamples(const CopyOutputResult& result, const gfx::Size& size) {
  // Chroma sizes are rounded up, so an odd edge keeps its last sample: a width of 8 gives 4 and a
  // width of 5 gives 3.
  const int w = size.width(), h = size.height(), cw = (w + 1) / 2, ch = (h + 1) / 2;
  std::vector<uint8_t> bytes;
  switch (result.format()) {
    case CopyOutputResult::Format::RGBA: {
      CopyOutputResult::ScopedSkBitmap scoped = result.ScopedAccessSkBitmap();
      const SkBitmap pixels = scoped.bitmap();
      std::vector<uint32_t> colors;
      for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) colors.push_back(pixels.getColor(x, y));
      }
      return colors;
    }
    case CopyOutputResult::Format::I420_PLANES:
      // For 8x8 this is 64 + 2 * 16 = 96 bytes: Y from 0, U from 64 and V from 80, each packed
      // with a stride equal to its own width.
      bytes.resize(size_t(w) * h + 2 * size_t(cw) * ch);
      if (!result.ReadI420Planes(bytes.data(), w, bytes.data() + w * h, cw,
                                 bytes.data() + w * h + cw * ch, cw)) {
        // An empty list marks a failed read; the caller checks for it, as two failures would
        // otherwise compare equal.
        return {};
      }
      break;
    case CopyOutputResult::Format::NV12_PLANES:
      // Same total as for I420, but the chroma samples are interleaved in pairs, so there is a
      // single second plane with rows of 2 * cw bytes.
      bytes.resize(size_t(w) * h + 2 * size_t(cw) * ch);
      if (!result.ReadNV12Planes(bytes.data(), w, bytes.data() + w * h, 2 * cw)) return {};
      break;
  }
  // Each byte is widened to a whole entry, so planes and RGBA pixels can be compared through one
  // type.
  return std::vector<uint32_t>(bytes.begin(), bytes.end());
}

// The offscreen output keeps alpha it never shows (RGBX emulated over RGBA). A copy of a frame
// left translucent there must be opaque and give what the frame of the same premultiplied
// colours drawn opaque gives, whatever its format or scale.
TEST_F(SkiaOutputSurfaceImplTest, RootCopiesOfTranslucentPixelsAreOpaque) {
  // Premultiplied (0x80, 0x80, 0, 0x80) and (0x40, 0, 0x40, 0x40), then the same colours opaque.
  const SkColor kTranslucent[] = {SkColorSetARGB(0x80, 0xFF, 0, 0xFF),
                                  SkColorSetARGB(0x40, 0, 0xFF, 0xFF)};
  // The same values as above after premultiplying: 0xFF * 0x80 / 0xFF = 0x80 in red and blue for
  // the first, and 0xFF * 0x40 / 0xFF = 0x40 in green and blue for the second.
  const SkColor kOpaque[] = {SkColorSetRGB(0x80, 0, 0x80), SkColorSetRGB(0, 0x40, 0x40)};
  using Format = CopyOutputRequest::ResultFormat;
  // Scales are relative to {2, 2}, so {2, 2} copies at full size, {1, 1} halves to 4x4, and {3, 2}
  // widens to 12x8.
  const struct {
    Format format;
    gfx::Vector2d scale_to;
    gfx::Size size;
  } kCases[] = {{Format::RGBA, {2, 2}, {8, 8}}, {Format::RGBA, {1, 1}, {4, 4}},
                {Format::RGBA, {3, 2}, {12, 8}}, {Format::I420_PLANES, {2, 2}, {8, 8}},
                {Format::I420_PLANES, {1, 1}, {4, 4}}, {Format::NV12_PLANES, {2, 2}, {8, 8}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << int(c.format) << " " << c.size.ToString());
    std::vector<uint32_t> samples[2];
    // The same drawing twice, first translucent and then opaque; the second run supplies the
    // expected samples.
    for (int opaque = 0; opaque < 2; ++opaque) {
      const SkColor* colors = opaque ? kOpaque : kTranslucent;
      SkCanvas* root = output_surface_->BeginPaintCurrentFrame();
      ASSERT_TRUE(root);
      root->clear(colors[0]);
      SkPaint paint;
      // kSrc replaces what is there. The default blending would mix the translucent colour with
      // the cleared one, and the frame would no longer hold the premultiplied values that match
      // kOpaque.
      paint.setBlendMode(SkBlendMode::kSrc);
      paint.setColor(colors[1]);
      // The left, top and right edges lie at the odd coordinates 3, 1 and 7, so 2x2 blocks
      // straddle them. Halved copies and subsampled chroma therefore mix both colours, which shows
      // whether alpha is dropped without changing the mix.
      root->drawRect(SkRect::MakeXYWH(3, 1, 4, 5), paint);
      output_surface_->EndPaint(base::OnceClosure());
      copy_output::RenderPassGeometry geometry;
      geometry.sampling_bounds = gfx::Rect(kSurfaceSize);
      geometry.result_bounds = geometry.result_selection = gfx::Rect(c.size);
      std::unique_ptr<CopyOutputResult> result =
          CopyRootFrame(output_surface_.get(), geometry, {2, 2}, c.scale_to, c.format);
      ASSERT_TRUE(result);
      samples[opaque] = ResultSamples(*result, c.size);
    }
    // Guards the comparison below: if both reads had failed, two empty lists would count as equal.
    ASSERT_FALSE(samples[1].empty());
    EXPECT_EQ(samples[0], samples[1]);
  }
}

// An area outside the frame leaves nothing to read: the request is answered empty.
TEST_F(SkiaOutputSurfaceImplTest, ACopyOfAnAreaOutsideTheFrameIsAnsweredEmpty) {
  SkCanvas* root = output_surface_->BeginPaintCurrentFrame();
  ASSERT_TRUE(root);
  root->clear(SK_ColorBLUE);
  output_surface_->EndPaint(base::OnceClosure());
  copy_output::RenderPassGeometry geometry;
  // Starts at (20, 20), well beyond the 8x8 frame, so the two don't meet. The result size below is
  // a valid 4x4, so it is the area alone that leaves the copy empty.
  geometry.sampling_bounds = gfx::Rect(20, 20, 4, 4);
  geometry.result_bounds = geometry.result_selection = gfx::Rect(4, 4);
  std::unique_ptr<CopyOutputResult> result = CopyRootFrame(output_surface_.get(), geometry);
  // The request must still be answered; without an answer a requester would wait for nothing. A
  // null pointer here would mean a timeout and not an empty copy.
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->IsEmpty());
}

}  // namespace
}  // namespace loom
