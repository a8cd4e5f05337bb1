// A root sink drawing with the Skia renderer on each back end the GPU preferences can name: the
// display gets the device of that back end (GL, Vulkan on the CPU driver, Dawn over the WebGPU
// library), draws the frame through it, and with Vulkan and Dawn the swap chain's screen shows
// the frame. Where no Vulkan driver answers, or the WebGPU library is missing, the GPU service
// runs without that back end and the display draws with GL.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/display.h"
#include "loom/service/display_embedder/skia_output_device_dawn.h"
#include "loom/service/display_embedder/skia_output_device_gl.h"
#include "loom/service/display_embedder/skia_output_device_vulkan.h"
#include "loom/service/display_embedder/skia_output_surface_impl.h"
#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"
#include "loom/service/frame_sinks/root_compositor_frame_sink_impl.h"
#include "platform/base/bind.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/base/test/task_environment.h"
#include "platform/gpu/gpu_features.h"
#include "platform/win/fake_window.h"
#include "testing/frame_sinks/browser_root_sink.h"
#include "testing/frame_sinks/gpu_display_service.h"
#include "testing/frame_sinks/thread_test_util.h"
#include "testing/gpu/vulkan_test_support.h"
#include "testing/privileged/counting_gpu_host.h"

namespace loom {
namespace {

constexpr FrameSinkId kBackendRoot(1, 1);
constexpr gfx::Size kBackendDisplaySize(40, 30);
constexpr SkColor kBackendColor = SkColorSetARGB(255, 30, 160, 90);

// What drew the display's frames.
enum class DrawnBy { kNone, kGL, kVulkan, kDawn };

struct BackendCase {
  gpu::GrContextType type;
  DrawnBy device;
  const char* name;
};

class RootSinkSkiaBackendsTest : public testing::TestWithParam<BackendCase> {
 protected:
  RootSinkSkiaBackendsTest() {
    // The display's GPU work runs on the compositor GPU thread, not on the test's thread, on
    // which the provider blocks.
    features_.InitAndEnableFeature(features::kEnableDrDc);
    GpuDisplayService::Options options;
    options.own_main_thread = false;
    options.preferences.gr_context_type = GetParam().type;
    options.watchdog = true;
    options.host = host_.BindNewPipe();
    service_ = std::make_unique<GpuDisplayService>(std::move(options));
  }

  ~RootSinkSkiaBackendsTest() override {
    service_->DestroyManager();
    // The devices hand their latency records to the thread pool as they go.
    task_environment_.RunUntilIdle();
    service_.reset();
  }

  void MakeRootSink() {
    wire::RootCompositorFrameSinkParams params =
        root_.MakeParams(kBackendRoot, /*gpu_compositing=*/true, /*use_skia_renderer=*/true);
    params.widget = reinterpret_cast<gpu::SurfaceHandle>(window_.hwnd());
    service_->manager().CreateRootCompositorFrameSink(std::move(params));
  }

  // Submits a frame of one colour, with a request for a copy of what the display draws.
  void SubmitFrame() {
    root_.Show(kBackendDisplaySize);
    root_.SubmitColor(kBackendDisplaySize, kBackendColor);
  }

  template <typename Condition>
  bool RunUntil(Condition done) {
    return test::RunFramesUntil(task_environment_, std::chrono::milliseconds(2), done);
  }

  // Which device the display drew with, and, for Vulkan and Dawn, what its swap chain's screen
  // shows; read on the compositor GPU thread, where the device lives.
  DrawnBy DeviceThatDrew(std::vector<uint32_t>* screen) {
    RootCompositorFrameSinkImpl* root = service_->manager().GetRootFrameSinkForTesting(kBackendRoot);
    if (!root) return DrawnBy::kNone;
    auto* output_surface =
        dynamic_cast<SkiaOutputSurfaceImpl*>(root->display()->output_surface_for_testing());
    if (!output_surface) return DrawnBy::kNone;
    DrawnBy drawn_by = DrawnBy::kNone;
    DawnContextProvider* dawn = service_->gpu_service().dawn_context_provider();
    WGPUDevice dawn_device = dawn ? dawn->GetDevice() : nullptr;
    EXPECT_TRUE(base::test::RunOn(
        service_->gpu_service().compositor_gpu_thread()->task_runner().get(),
        base::BindOnce(
            [](SkiaOutputSurfaceImplOnGpu* on_gpu, WGPUDevice dawn_device, DrawnBy* drawn_by,
               std::vector<uint32_t>* screen) {
              SkiaOutputDevice* device = on_gpu->output_device();
              if (dynamic_cast<SkiaOutputDeviceGL*>(device)) *drawn_by = DrawnBy::kGL;
              if (auto* dawn_output = dynamic_cast<SkiaOutputDeviceDawn*>(device)) {
                uint32_t width = 0, height = 0;
                if (dawn::ReadWindow(dawn_device, dawn_output->GetChildWindow(), &width, &height,
                                     screen))
                  *drawn_by = DrawnBy::kDawn;
              }
              if (auto* vulkan = dynamic_cast<SkiaOutputDeviceVulkan*>(device)) {
                *drawn_by = DrawnBy::kVulkan;
                *screen = vulkan->vulkan_surface_for_testing()->swap_chain()->ReadScreen();
              }
            },
            output_surface->impl_on_gpu_for_testing(), dawn_device, &drawn_by, screen)));
    return drawn_by;
  }

  base::test::ScopedFeatureList features_;
  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  CountingGpuHost host_;
  std::unique_ptr<GpuDisplayService> service_;
  FakeWindow window_{kBackendDisplaySize.width(), kBackendDisplaySize.height()};
  BrowserRootSink root_;
};

// Without a Vulkan driver, a display asked to draw with Vulkan draws with GL, and without the
// WebGPU library one asked to draw with Dawn: CTest runs those cases once more with no driver
// listed and with the library's variable naming a missing file.
TEST_P(RootSinkSkiaBackendsTest, TheChosenBackEndsDeviceDrawsTheFrame) {
  const bool without_back_end =
      (GetParam().device == DrawnBy::kVulkan && !gpu::GetTestVulkanImplementation()) ||
      (GetParam().device == DrawnBy::kDawn && std::getenv("LOOM_WEBGPU_LIBRARY"));
  const DrawnBy expected = without_back_end ? DrawnBy::kGL : GetParam().device;
  // The GPU service's preferences say what its displays draw with.
  if (expected == DrawnBy::kGL) {
    EXPECT_EQ(service_->gpu_service().gpu_preferences().gr_context_type, gpu::GrContextType::kGL);
  }
  MakeRootSink();
  ASSERT_NE(service_->manager().GetRootFrameSinkForTesting(kBackendRoot), nullptr);
  SubmitFrame();
  ASSERT_TRUE(RunUntil([&] { return !root_.copies.empty(); }));
  EXPECT_EQ(root_.copies[0].getColor(5, 5), kBackendColor);

  std::vector<uint32_t> screen;
  ASSERT_TRUE(RunUntil([&] { return DeviceThatDrew(&screen) == expected; }));
  if (expected == DrawnBy::kGL) return;
  ASSERT_EQ(screen.size(), static_cast<size_t>(kBackendDisplaySize.GetArea()));
  for (const uint32_t pixel : screen) ASSERT_EQ(pixel, SkPreMultiplyColor(kBackendColor));
}

// Whatever draws the frame, GL where a refused back end leaves it too, and in whichever order
// the device tells the swap's completion and the frame's presentation, the client is told that
// the frame was presented, with every timing there and in order, none later than the telling.
TEST_P(RootSinkSkiaBackendsTest, TheClientGetsEveryTimingOfItsPresentedFrameInOrder) {
  MakeRootSink();
  ASSERT_NE(service_->manager().GetRootFrameSinkForTesting(kBackendRoot), nullptr);
  root_.sink->SetNeedsBeginFrame(true);
  SubmitFrame();
  const uint32_t token = root_.next_frame_token - 1;
  FakeCompositorFrameSinkClient::BeginFrame told;
  ASSERT_TRUE(RunUntil([&] {
    for (const FakeCompositorFrameSinkClient::BeginFrame& begin_frame :
         root_.client.begin_frames()) {
      if (begin_frame.details.contains(token)) told = begin_frame;
    }
    return !told.details.empty();
  }));

  const FrameTimingDetails& timing = told.details.at(token);
  EXPECT_FALSE(timing.presentation_feedback.failed());
  const std::vector<base::TimeTicks> times = {
      timing.received_compositor_frame_timestamp, timing.draw_start_timestamp,
      timing.swap_timings.swap_start, timing.presentation_feedback.timestamp, told.received};
  for (size_t i = 0; i < times.size(); ++i) EXPECT_FALSE(times[i].is_null()) << i;
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  EXPECT_FALSE(timing.swap_timings.swap_end.is_null());
  EXPECT_LE(timing.swap_timings.swap_start, timing.swap_timings.swap_end);
}

INSTANTIATE_TEST_SUITE_P(
    , RootSinkSkiaBackendsTest,
    testing::Values(BackendCase{gpu::GrContextType::kGL, DrawnBy::kGL, "GL"},
                    BackendCase{gpu::GrContextType::kVulkan, DrawnBy::kVulkan, "Vulkan"},
                    BackendCase{gpu::GrContextType::kDawn, DrawnBy::kDawn, "Dawn"}),
    [](const testing::TestParamInfo<BackendCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace loom
