// A root sink drawing with the Skia renderer on an on-screen GL window, through the output
// surface the GPU process's provider makes: a GL error on the display's context, as outside data
// can cause, is found by the check after the Skia output's GL work. It is reported as the GL
// adapter reports its own, the process goes on, the display's context is lost and its pipes
// close, and the display the browser asks for again draws on a new context.

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/display.h"
#include "loom/service/display_embedder/skia_output_device_gl.h"
#include "loom/service/display_embedder/skia_output_surface_impl.h"
#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"
#include "loom/service/frame_sinks/root_compositor_frame_sink_impl.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/base/test/task_environment.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/gpu_features.h"
#include "platform/win/fake_window.h"
#include "testing/frame_sinks/browser_root_sink.h"
#include "testing/frame_sinks/gpu_display_service.h"
#include "testing/frame_sinks/thread_test_util.h"
#include "testing/gpu/gl_error_expectation.h"
#include "testing/privileged/counting_gpu_host.h"

namespace loom {
namespace {

constexpr FrameSinkId kSkiaGLRoot(1, 1);
constexpr gfx::Size kSkiaGLDisplaySize(40, 30);
constexpr SkColor kSkiaGLColor = SkColorSetARGB(255, 170, 60, 200);

class RootSinkSkiaGLErrorTest : public testing::Test {
 protected:
  RootSinkSkiaGLErrorTest() {
    // The display's GPU work runs on the compositor GPU thread, where the test reaches its
    // context.
    features_.InitAndEnableFeature(features::kEnableDrDc);
    GpuDisplayService::Options options;
    options.own_main_thread = false;
    options.preferences.gr_context_type = gpu::GrContextType::kGL;
    options.watchdog = true;
    options.host = host_.BindNewPipe();
    service_ = std::make_unique<GpuDisplayService>(std::move(options));
  }

  ~RootSinkSkiaGLErrorTest() override {
    service_->DestroyManager();
    // The devices hand their latency records to the thread pool as they go.
    task_environment_.RunUntilIdle();
    service_.reset();
  }

  // A root sink on the window, showing one frame of kSkiaGLColor; null unless its display drew
  // the frame with the GL device.
  std::unique_ptr<BrowserRootSink> ShowOnTheWindow() {
    auto root = std::make_unique<BrowserRootSink>();
    wire::RootCompositorFrameSinkParams params =
        root->MakeParams(kSkiaGLRoot, /*gpu_compositing=*/true, /*use_skia_renderer=*/true);
    params.widget = reinterpret_cast<gpu::SurfaceHandle>(window_.hwnd());
    service_->manager().CreateRootCompositorFrameSink(std::move(params));
    root->Show(kSkiaGLDisplaySize);
    root->SubmitColor(kSkiaGLDisplaySize, kSkiaGLColor);
    if (!RunUntil([&] { return !root->copies.empty(); })) {
      ADD_FAILURE() << "the display never drew the frame";
      return nullptr;
    }
    if (!DrawsWithTheGLDevice()) return nullptr;
    EXPECT_EQ(root->copies[0].getColor(5, 5), kSkiaGLColor);
    return root;
  }

  template <typename Condition>
  bool RunUntil(Condition done) {
    return test::RunFramesUntil(task_environment_, std::chrono::milliseconds(2), done);
  }

  // Whether the root sink's display draws with the GL device, which lives on the compositor GPU
  // thread.
  bool DrawsWithTheGLDevice() {
    RootCompositorFrameSinkImpl* root =
        service_->manager().GetRootFrameSinkForTesting(kSkiaGLRoot);
    auto* output_surface =
        root ? dynamic_cast<SkiaOutputSurfaceImpl*>(root->display()->output_surface_for_testing())
             : nullptr;
    if (!output_surface) return false;
    bool gl = false;
    EXPECT_TRUE(RunOnTheDisplaysGLThread(base::BindOnce(
        [](SkiaOutputSurfaceImplOnGpu* on_gpu, bool* gl) {
          *gl = dynamic_cast<SkiaOutputDeviceGL*>(on_gpu->output_device()) != nullptr;
        },
        output_surface->impl_on_gpu_for_testing(), &gl)));
    return gl;
  }

  // Runs `task` on the compositor GPU thread, where the display's context is current.
  [[nodiscard]] bool RunOnTheDisplaysGLThread(base::OnceClosure task) {
    return base::test::RunOn(service_->gpu_service().compositor_gpu_thread()->task_runner().get(),
                             std::move(task));
  }

  base::test::ScopedFeatureList features_;
  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  CountingGpuHost host_;
  std::unique_ptr<GpuDisplayService> service_;
  FakeWindow window_{kSkiaGLDisplaySize.width(), kSkiaGLDisplaySize.height()};
};

TEST_F(RootSinkSkiaGLErrorTest, AGLErrorLosesTheDisplaysContextAndTheDisplayIsMadeAgain) {
  std::unique_ptr<BrowserRootSink> root = ShowOnTheWindow();
  ASSERT_TRUE(root);

  // A texture wider than GL allows, asked for on the display's context and left unread: the
  // next frame's copy into the window's framebuffer finds it.
  gpu::ScopedExpectGLFailures expected;
  ASSERT_TRUE(RunOnTheDisplaysGLThread(base::BindOnce([] {
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, max_size + 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
  })));
  root->SubmitColor(kSkiaGLDisplaySize, kSkiaGLColor);
  ASSERT_TRUE(RunUntil(
      [&] { return !root->sink.is_connected() && !root->display_private.is_connected(); }));
  EXPECT_EQ(expected.calls(), std::vector<std::string>{"CopyFrameToFramebuffer"});
  EXPECT_EQ(expected.failures(), std::vector<std::string>{"GL error 0x501"});

  // The browser drops the lost display and asks for it again: it draws with GL, on a context
  // with no error left.
  service_->manager().DestroyCompositorFrameSink(kSkiaGLRoot, base::DoNothing());
  root = ShowOnTheWindow();
  EXPECT_TRUE(root);
  EXPECT_EQ(expected.calls().size(), 1u);
}

}  // namespace
}  // namespace loom
