// Copies of what a root sink's GL display draws, through the output surface the GPU process's
// provider makes, on a window and offscreen: every request is answered, whatever its scale, and
// once the display's context is lost every answer is empty.

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/display.h"
#include "loom/service/display/display_observer.h"
#include "loom/service/display/output/output_surface.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/frame_sinks/root_compositor_frame_sink_impl.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/frame/context/context_provider.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "platform/win/fake_window.h"
#include "testing/frame/compositor_frame_builder.h"
#include "testing/frame_sinks/browser_root_sink.h"
#include "testing/frame_sinks/gpu_display_service.h"
#include "testing/frame_sinks/thread_test_util.h"
#include "testing/privileged/counting_gpu_host.h"

namespace loom {
namespace {

constexpr FrameSinkId kGLRoot(1, 1);
constexpr gfx::Size kDisplaySize(40, 30);
constexpr SkColor kColor = SkColorSetARGB(255, 30, 160, 90);
constexpr int kHuge = 1 << 30;

// The scales of the requests, each a shrink or a growth no display makes.
const std::pair<gfx::Vector2d, gfx::Vector2d> kHugeScales[] = {
    {{kHuge, kHuge}, {1, 1}}, {{kHuge, 1}, {1, 1}}, {{1, kHuge}, {1, 1}},
    {{1, 1}, {kHuge, kHuge}}, {{kHuge, kHuge}, {3, 2}},
};

// The answers to a batch of requests.
struct Answers {
  int count = 0;
  int non_empty = 0;
};

// A frame of kColor whose root pass carries a request of each of `scales`, counted in `answers`.
CompositorFrame FrameWithCopies(const std::vector<std::pair<gfx::Vector2d, gfx::Vector2d>>& scales,
                                Answers* answers) {
  CompositorFrame frame = CompositorFrameBuilder(kDisplaySize).Build();
  CompositorRenderPass* pass = frame.render_pass_list.back().get();
  const gfx::Rect rect(kDisplaySize);
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, true, 1.0f,
                SkBlendMode::kSrcOver, 0);
  pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, kColor, false);
  for (const auto& [from, to] : scales) {
    auto request = std::make_unique<CopyOutputRequest>(
        CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
        base::BindOnce(
            [](Answers* answers, std::unique_ptr<CopyOutputResult> result) {
              ++answers->count;
              answers->non_empty += !result->IsEmpty();
            },
            answers));
    request->set_result_task_runner(base::SequencedTaskRunnerHandle::Get());
    if (from != to) request->SetScaleRatio(from, to);
    pass->copy_requests.push_back(std::move(request));
  }
  return frame;
}

// Loses the display's context once it has drawn a frame: after the read-backs of that frame's
// copies began and before they end, which a later task sees.
class LoseTheContextAfterADraw : public DisplayObserver {
 public:
  LoseTheContextAfterADraw(Display* display, gpu::gles2::GLES2ImplementationEGL* gl)
      : display_(display), gl_(gl) {
    display_->AddObserver(this);
  }
  ~LoseTheContextAfterADraw() override {
    if (display_) display_->RemoveObserver(this);
  }

  void OnDisplayDidFinishFrame(const BeginFrameAck& ack) override {
    if (ack.has_damage) gl_->SimulateGraphicsResetForTesting(GL_GUILTY_CONTEXT_RESET);
  }
  void OnDisplayDestroyed() override {
    display_->RemoveObserver(this);
    display_ = nullptr;
  }

 private:
  Display* display_;
  gpu::gles2::GLES2ImplementationEGL* const gl_;
};

class RootSinkGLCopyTest : public testing::TestWithParam<bool> {
 protected:
  RootSinkGLCopyTest() {
    GpuDisplayService::Options options;
    options.own_main_thread = false;
    options.host = host_.BindNewPipe();
    service_ = std::make_unique<GpuDisplayService>(std::move(options));
  }

  ~RootSinkGLCopyTest() override {
    service_->DestroyManager();
    task_environment_.RunUntilIdle();
    service_.reset();
  }

  bool on_a_window() const { return GetParam(); }

  // A GL root sink, on the window or offscreen, that drew a frame of kColor; null unless it did.
  std::unique_ptr<BrowserRootSink> Show() {
    auto root = std::make_unique<BrowserRootSink>();
    wire::RootCompositorFrameSinkParams params =
        root->MakeParams(kGLRoot, /*gpu_compositing=*/true, /*use_skia_renderer=*/false);
    if (on_a_window()) params.widget = reinterpret_cast<gpu::SurfaceHandle>(window_.hwnd());
    service_->manager().CreateRootCompositorFrameSink(std::move(params));
    if (!service_->manager().GetRootFrameSinkForTesting(kGLRoot)) {
      ADD_FAILURE() << "no GL display";
      return nullptr;
    }
    root->Show(kDisplaySize);
    root->SubmitColor(kDisplaySize, kColor);
    if (!RunUntil([&] { return !root->copies.empty(); })) {
      ADD_FAILURE() << "the GL display never drew the frame";
      return nullptr;
    }
    EXPECT_EQ(root->copies[0].getColor(5, 5), kColor);
    return root;
  }

  ContextProvider* DisplayContext() {
    RootCompositorFrameSinkImpl* root = service_->manager().GetRootFrameSinkForTesting(kGLRoot);
    return root ? root->display()->output_surface_for_testing()->context_provider() : nullptr;
  }

  template <typename Condition>
  bool RunUntil(Condition done) {
    return test::RunFramesUntil(task_environment_, std::chrono::milliseconds(1), done);
  }

  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  CountingGpuHost host_;
  std::unique_ptr<GpuDisplayService> service_;
  FakeWindow window_{kDisplaySize.width(), kDisplaySize.height()};
};

// None of them makes a GL error, which would lose the display's context: each is answered empty,
// and the display draws on.
TEST_P(RootSinkGLCopyTest, CopiesOfHugeScalesAreAnsweredEmptyAndTheDisplayDrawsOn) {
  std::unique_ptr<BrowserRootSink> root = Show();
  ASSERT_TRUE(root);
  Answers answers;
  root->Submit(FrameWithCopies({std::begin(kHugeScales), std::end(kHugeScales)}, &answers));
  ASSERT_TRUE(RunUntil([&] { return root->copies.size() == 2; }));
  EXPECT_EQ(answers.count, static_cast<int>(std::size(kHugeScales)));
  EXPECT_EQ(answers.non_empty, 0);
  EXPECT_EQ(root->copies[1].getColor(5, 5), kColor);
  EXPECT_TRUE(root->sink.is_connected());
}

// The copies the display had taken when its context went, and those it takes after, are all
// answered, and empty: nothing read from a lost context is trusted.
TEST_P(RootSinkGLCopyTest, EveryCopyOfALostDisplayIsAnsweredEmpty) {
  std::unique_ptr<BrowserRootSink> root = Show();
  ASSERT_TRUE(root);
  ContextProvider* context = DisplayContext();
  ASSERT_TRUE(context);
  static_cast<gpu::gles2::GLES2ImplementationEGL*>(context->ContextGL())
      ->SimulateGraphicsResetForTesting(GL_GUILTY_CONTEXT_RESET);
  Answers answers;
  const std::vector<std::pair<gfx::Vector2d, gfx::Vector2d>> scales = {
      {{1, 1}, {1, 1}}, {{2, 2}, {1, 1}}, {{1, 1}, {2, 2}}, {{4, 3}, {1, 1}}, {{1, 1}, {1, 1}}};
  root->Submit(FrameWithCopies(scales, &answers));
  ASSERT_TRUE(RunUntil([&] { return answers.count == static_cast<int>(scales.size()); }))
      << answers.count << " of " << scales.size() << " answered";
  EXPECT_EQ(answers.non_empty, 0);
  ASSERT_TRUE(RunUntil([&] { return root->copies.size() == 2; }));
  EXPECT_TRUE(root->copies[1].drawsNothing());
}

// Read-backs the context loses before they end are answered, and empty.
TEST_P(RootSinkGLCopyTest, CopiesInFlightWhenTheContextIsLostAreAnsweredEmpty) {
  std::unique_ptr<BrowserRootSink> root = Show();
  ASSERT_TRUE(root);
  ContextProvider* context = DisplayContext();
  ASSERT_TRUE(context);
  LoseTheContextAfterADraw lose(
      service_->manager().GetRootFrameSinkForTesting(kGLRoot)->display(),
      static_cast<gpu::gles2::GLES2ImplementationEGL*>(context->ContextGL()));
  Answers answers;
  const std::vector<std::pair<gfx::Vector2d, gfx::Vector2d>> scales = {{{1, 1}, {1, 1}},
                                                                       {{2, 2}, {1, 1}}};
  root->Submit(FrameWithCopies(scales, &answers));
  ASSERT_TRUE(RunUntil([&] { return answers.count == static_cast<int>(scales.size()); }))
      << answers.count << " of " << scales.size() << " answered";
  EXPECT_EQ(answers.non_empty, 0);
}

INSTANTIATE_TEST_SUITE_P(Outputs, RootSinkGLCopyTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "OnAWindow" : "Offscreen";
                         });

}  // namespace
}  // namespace loom
