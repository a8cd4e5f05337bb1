// A root sink asked for GL compositing whose context keeps failing: the browser is told once
// to give up GPU compositing, and the root sink it asks for next, in software, is made.

#include <memory>
#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/gl/gpu_service_impl.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "testing/display/fake_shared_bitmap_manager.h"
#include "testing/display/scripted_contexts_provider.h"
#include "testing/gpu/fake_gpu_channel_manager_delegate.h"
#include "testing/gpu/test_gpu_thread.h"
#include "testing/privileged/counting_gpu_host.h"

namespace loom {
namespace {

constexpr FrameSinkId kRoot(1, 1);

wire::RootCompositorFrameSinkParams MakeRootParams(bool gpu_compositing) {
  wire::RootCompositorFrameSinkParams params;
  params.frame_sink_id = kRoot;
  params.gpu_compositing = gpu_compositing;
  params.renderer_settings.use_skia_renderer = false;
  weft::PendingAssociatedRemote<wire::CompositorFrameSink> sink;
  params.compositor_frame_sink = sink.InitWithNewEndpointAndPassReceiver();
  weft::PendingReceiver<wire::CompositorFrameSinkClient> client =
      params.compositor_frame_sink_client.InitWithNewPipeAndPassReceiver();
  weft::PendingAssociatedRemote<wire::DisplayPrivate> display_private;
  params.display_private = display_private.InitWithNewEndpointAndPassReceiver();
  return params;
}

class FrameSinkManagerGpuFallbackTest : public testing::Test {
 protected:
  FrameSinkManagerGpuFallbackTest() {
    CHECK(io_thread_.Start());
    service_ = std::make_unique<GpuServiceImpl>(gpu::GPUInfo(), nullptr, io_thread_.task_runner(),
                                                gpu::GpuFeatureInfo(), gpu::GpuPreferences(),
                                                std::nullopt, std::nullopt, gfx::GpuExtraInfo(),
                                                GpuServiceImpl::ExitCallback());
    service_->InitializeWithHost(host_.BindNewPipe(), gpu::GpuProcessActivityFlags(), nullptr,
                                 nullptr, nullptr, nullptr);
    provider_ =
        std::make_unique<ScriptedContextsProvider>(service_.get(), gpu_.executor(), &delegate_);
    manager_ = std::make_unique<FrameSinkManagerImpl>(
        FrameSinkManagerImpl::InitParams(&bitmaps_, provider_.get()));
  }

  ~FrameSinkManagerGpuFallbackTest() override {
    manager_.reset();
    provider_.reset();
    service_.reset();
  }

  // The requests to give up GPU compositing the browser has heard of so far.
  int DisablesHeard() {
    const std::string marker = "marker " + std::to_string(++markers_);
    service_->StoreShaderToDisk(0, marker, "");
    return host_.DisablesBefore(marker);
  }

  base::test::TaskEnvironment task_environment_;
  base::Thread io_thread_{"IO"};
  CountingGpuHost host_;
  std::unique_ptr<GpuServiceImpl> service_;
  TestGpuThread gpu_;
  gpu::FakeGpuChannelManagerDelegate delegate_;
  FakeSharedBitmapManager bitmaps_;
  std::unique_ptr<ScriptedContextsProvider> provider_;
  std::unique_ptr<FrameSinkManagerImpl> manager_;
  int markers_ = 0;
};

TEST_F(FrameSinkManagerGpuFallbackTest, ContextThatNeverStartsFallsBackToSoftwareOnce) {
  provider_->set_failure(gpu::ContextResult::kTransientFailure);
  manager_->CreateRootCompositorFrameSink(MakeRootParams(/*gpu_compositing=*/true));
  EXPECT_EQ(manager_->GetFrameSinkForId(kRoot), nullptr);
  EXPECT_EQ(provider_->contexts_made(), 5);
  EXPECT_EQ(DisablesHeard(), 1);

  // The browser, told, asks for the display again in software.
  manager_->CreateRootCompositorFrameSink(MakeRootParams(/*gpu_compositing=*/false));
  CompositorFrameSinkSupport* root = manager_->GetFrameSinkForId(kRoot);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->IsRoot());
  EXPECT_NE(root->begin_frame_source(), nullptr);
  EXPECT_EQ(provider_->contexts_made(), 5);
  EXPECT_EQ(DisablesHeard(), 1);
}

}  // namespace
}  // namespace loom
