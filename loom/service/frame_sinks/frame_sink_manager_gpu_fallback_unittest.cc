// A root sink asked for GL compositing whose context keeps failing: the browser is told once
// to give up GPU compositing, and the root sink it asks for next, in software, is made. A GL
// root sink whose context is lost while it draws a client: the browser sees the sink's pipes
// close, and the client, still connected, is drawn by the software display that replaces it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/frame_sinks/root_compositor_frame_sink_impl.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/resources/shared_bitmap.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "testing/display_embedder/scripted_contexts_provider.h"
#include "testing/frame/compositor_frame_builder.h"
#include "testing/frame_sinks/browser_root_sink.h"
#include "testing/frame_sinks/gpu_display_service.h"
#include "testing/frame_sinks/software_display_service.h"
#include "testing/frame_sinks/test_frame_sink_client.h"
#include "testing/frame_sinks/thread_test_util.h"
#include "testing/gpu/gl_error_expectation.h"
#include "testing/privileged/counting_gpu_host.h"

namespace loom {
namespace {

constexpr FrameSinkId kFallbackRoot(1, 1);
constexpr FrameSinkId kClient(2, 1);
constexpr gfx::Size kDisplaySize(40, 30);
constexpr gfx::Size kClientSize(20, 20);
constexpr SkColor kGLColor = SkColorSetARGB(255, 200, 40, 40);
constexpr SkColor kBitmapColor = SkColorSetARGB(255, 40, 90, 220);

wire::RootCompositorFrameSinkParams MakeRootParams(bool gpu_compositing) {
  wire::RootCompositorFrameSinkParams params;
  params.frame_sink_id = kFallbackRoot;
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

// The browser's ends of one root sink, which shows the client in the display's top-left corner.
struct BrowserRoot : BrowserRootSink {
  wire::RootCompositorFrameSinkParams MakeParams(bool gpu_compositing) {
    return BrowserRootSink::MakeParams(kFallbackRoot, gpu_compositing,
                                       /*use_skia_renderer=*/false);
  }

  void Show(const SurfaceId& client_surface) {
    BrowserRootSink::Show(kDisplaySize);
    SubmitFrame(client_surface);
  }

  // Asks for a copy of what the display draws next.
  void SubmitFrame(const SurfaceId& client_surface) {
    Submit(MakeEmbeddingFrame(kDisplaySize, {{client_surface, gfx::Rect(kClientSize)}}));
  }
};

// A client frame filled with `color`, or with a texture quad of `resource` when one is given.
CompositorFrame MakeClientFrame(uint32_t frame_token, SkColor color,
                                std::optional<TransferableResource> resource = std::nullopt) {
  CompositorFrameBuilder builder(kClientSize);
  builder.SetFrameToken(frame_token);
  if (resource) builder.SetResources({*resource});
  CompositorFrame frame = builder.Build();
  CompositorRenderPass* pass = frame.render_pass_list.back().get();
  const gfx::Rect rect(kClientSize);
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                /*are_contents_opaque=*/true, 1.0f, SkBlendMode::kSrcOver, 0);
  if (!resource) {
    pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, color, false);
    return frame;
  }
  const float opacity[4] = {1, 1, 1, 1};
  pass->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
      state, rect, rect, false, resource->id, true, gfx::PointF(0, 0), gfx::PointF(1, 1),
      SK_ColorTRANSPARENT, opacity, false, /*nearest_neighbor=*/true, false,
      gfx::ProtectedVideoType::kClear);
  return frame;
}

// A shared bitmap of the client's size filled with `color`.
base::MappedReadOnlyRegion MakeBitmap(SkColor color) {
  base::MappedReadOnlyRegion bitmap =
      base::ReadOnlySharedMemoryRegion::Create(kClientSize.GetArea() * 4);
  auto* pixels = static_cast<uint32_t*>(bitmap.mapping.memory());
  for (int i = 0; i < kClientSize.GetArea(); ++i) pixels[i] = SkPreMultiplyColor(color);
  return bitmap;
}

// How many times the resource `id` came back to `client`, in acks and returns.
int TimesReturned(const FakeCompositorFrameSinkClient& client, uint32_t id) {
  int count = 0;
  for (const auto* lists : {&client.acks(), &client.returns()}) {
    for (const std::vector<ReturnedResource>& list : *lists) {
      for (const ReturnedResource& resource : list)
        if (resource.id == ResourceId::FromUnsafeValue(id)) count += resource.count;
    }
  }
  return count;
}

class FrameSinkManagerGpuFallbackTest : public testing::Test {
 protected:
  FrameSinkManagerGpuFallbackTest() {
    GpuDisplayService::Options options;
    options.own_main_thread = false;
    options.host = host_.BindNewPipe();
    options.make_provider = [this](GpuServiceImpl* service,
                                   gpu::CommandBufferTaskExecutor* executor,
                                   gpu::GpuChannelManagerDelegate* delegate) {
      auto provider = std::make_unique<ScriptedContextsProvider>(service, executor, delegate);
      provider_ = provider.get();
      return provider;
    };
    service_ = std::make_unique<GpuDisplayService>(std::move(options));
    manager_ = &service_->manager();
  }

  // Lets time pass, a frame at a time, until `done`; false when the GPU threads hang.
  template <typename Condition>
  bool RunUntil(Condition done) {
    return test::RunFramesUntil(task_environment_, std::chrono::milliseconds(1), done);
  }

  // Registers the root and `client` under it, connects the client and has it submit its first
  // frame, filled with kGLColor. The client's surface.
  SurfaceId ConnectClient(TestFrameSinkClient& client, uint32_t* frame_token) {
    manager_->RegisterFrameSinkId(kFallbackRoot, /*report_activation=*/false);
    manager_->RegisterFrameSinkId(kClient, /*report_activation=*/false);
    manager_->RegisterFrameSinkHierarchy(kFallbackRoot, kClient);
    manager_->CreateCompositorFrameSink(kClient, std::nullopt, client.BindSinkReceiver(),
                                        client.BindClientRemote());
    client.sink()->SetNeedsBeginFrame(true);
    const SurfaceId surface(kClient, LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
    SubmitClientFrame(client, surface, frame_token);
    return surface;
  }

  static void SubmitClientFrame(TestFrameSinkClient& client, const SurfaceId& surface,
                                uint32_t* frame_token) {
    client.sink()->SubmitCompositorFrame(surface.local_surface_id(),
                                         MakeClientFrame((*frame_token)++, kGLColor),
                                         std::nullopt, 0);
  }

  // A GL root sink asked for by the browser, showing the client; null unless it drew it.
  std::unique_ptr<BrowserRoot> ShowOnAGLDisplay(const SurfaceId& client_surface) {
    auto root = std::make_unique<BrowserRoot>();
    manager_->CreateRootCompositorFrameSink(root->MakeParams(/*gpu_compositing=*/true));
    if (!manager_->GetFrameSinkForId(kFallbackRoot)) return nullptr;
    root->Show(client_surface);
    if (!RunUntil([&] { return !root->copies.empty(); })) {
      ADD_FAILURE() << "the GL display never drew the client";
      return nullptr;
    }
    EXPECT_EQ(root->copies[0].getColor(5, 5), kGLColor);
    return root;
  }

  // The requests to give up GPU compositing the browser has heard of so far.
  int DisablesHeard() {
    const std::string marker = "marker " + std::to_string(++markers_);
    service_->gpu_service().StoreShaderToDisk(0, marker, "");
    return host_.DisablesBefore(marker);
  }

  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  CountingGpuHost host_;
  std::unique_ptr<GpuDisplayService> service_;
  ScriptedContextsProvider* provider_ = nullptr;
  FrameSinkManagerImpl* manager_ = nullptr;
  int markers_ = 0;
};

TEST_F(FrameSinkManagerGpuFallbackTest, ContextThatNeverStartsFallsBackToSoftwareOnce) {
  provider_->set_failure(gpu::ContextResult::kTransientFailure);
  manager_->CreateRootCompositorFrameSink(MakeRootParams(/*gpu_compositing=*/true));
  EXPECT_EQ(manager_->GetFrameSinkForId(kFallbackRoot), nullptr);
  EXPECT_EQ(provider_->contexts_made(), 5);
  EXPECT_EQ(DisablesHeard(), 1);

  // The browser, told, asks for the display again in software.
  manager_->CreateRootCompositorFrameSink(MakeRootParams(/*gpu_compositing=*/false));
  CompositorFrameSinkSupport* root = manager_->GetFrameSinkForId(kFallbackRoot);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->IsRoot());
  EXPECT_NE(root->begin_frame_source(), nullptr);
  EXPECT_EQ(provider_->contexts_made(), 5);
  EXPECT_EQ(DisablesHeard(), 1);
}

TEST_F(FrameSinkManagerGpuFallbackTest, LostGLContextFallsBackToSoftwareKeepingTheClient) {
  TestFrameSinkClient client;
  uint32_t client_frame_token = 1;
  const SurfaceId client_surface = ConnectClient(client, &client_frame_token);

  // The GL display draws the client.
  std::unique_ptr<BrowserRoot> gl_root = ShowOnAGLDisplay(client_surface);
  ASSERT_TRUE(gl_root);
  ASSERT_EQ(provider_->contexts_made(), 1);

  // The GPU resets; the display finds its context lost at its next draw and the browser sees
  // both of the root sink's pipes close. The client's pipe stays open.
  static_cast<gpu::gles2::GLES2ImplementationEGL*>(provider_->last_context()->ContextGL())
      ->SimulateGraphicsResetForTesting(GL_GUILTY_CONTEXT_RESET);
  SubmitClientFrame(client, client_surface, &client_frame_token);
  ASSERT_TRUE(RunUntil(
      [&] { return !gl_root->sink.is_connected() && !gl_root->display_private.is_connected(); }));
  EXPECT_TRUE(client.sink().is_connected());
  EXPECT_FALSE(client.disconnect());

  // The browser drops the lost display and asks for it again; the GPU does not come back, so
  // it is told to give up GPU compositing and asks for the display in software.
  manager_->DestroyCompositorFrameSink(kFallbackRoot, base::DoNothing());
  gl_root.reset();
  provider_->set_failure(gpu::ContextResult::kFatalFailure);
  BrowserRoot refused;
  manager_->CreateRootCompositorFrameSink(refused.MakeParams(/*gpu_compositing=*/true));
  EXPECT_EQ(manager_->GetFrameSinkForId(kFallbackRoot), nullptr);
  EXPECT_EQ(DisablesHeard(), 1);
  BrowserRoot software_root;
  manager_->CreateRootCompositorFrameSink(software_root.MakeParams(/*gpu_compositing=*/false));
  ASSERT_NE(manager_->GetFrameSinkForId(kFallbackRoot), nullptr);
  software_root.Show(client_surface);

  // The same client, told to composite in software, lends a shared bitmap, which the software
  // display draws; it keeps getting begin frames from the new display's source.
  const size_t begin_frames_before = client.client().begin_frames().size();
  base::MappedReadOnlyRegion bitmap = MakeBitmap(kBitmapColor);
  const SharedBitmapId bitmap_id = SharedBitmap::GenerateId();
  client.sink()->DidAllocateSharedBitmap(bitmap.region.Duplicate(), bitmap_id);
  TransferableResource resource;
  resource.id = ResourceId::FromUnsafeValue(7);
  resource.size = kClientSize;
  resource.is_software = true;
  resource.format = RGBA_8888;
  resource.mailbox_holder.mailbox = bitmap_id;
  client.sink()->SubmitCompositorFrame(client_surface.local_surface_id(),
                                       MakeClientFrame(client_frame_token++, 0, resource),
                                       std::nullopt, 0);
  software_root.SubmitFrame(client_surface);
  ASSERT_TRUE(RunUntil([&] { return software_root.copies.size() >= 2; }));
  EXPECT_EQ(software_root.copies.back().getColor(5, 5), kBitmapColor);
  EXPECT_GT(client.client().begin_frames().size(), begin_frames_before);

  // A frame that lends nothing gives the bitmap back, once.
  SubmitClientFrame(client, client_surface, &client_frame_token);
  software_root.SubmitFrame(client_surface);
  ASSERT_TRUE(RunUntil([&] { return TimesReturned(client.client(), 7) > 0; }));
  // And never again, however long the display runs on.
  test::RunFrames(task_environment_, 60, std::chrono::milliseconds(1));
  EXPECT_EQ(TimesReturned(client.client(), 7), 1);
  EXPECT_EQ(client.client().acks().size(), client_frame_token - 1);
  EXPECT_FALSE(client.disconnect());
  EXPECT_EQ(DisablesHeard(), 1);
}

// A GL error on the display's context, as outside data could cause: the process goes on, the
// display finds its context lost at its next draw and its pipes close, and the display the
// browser asks for again draws with GL on a new context.
TEST_F(FrameSinkManagerGpuFallbackTest, AGLErrorLosesTheDisplaysContextAndTheDisplayIsMadeAgain) {
  TestFrameSinkClient client;
  uint32_t client_frame_token = 1;
  const SurfaceId client_surface = ConnectClient(client, &client_frame_token);
  std::unique_ptr<BrowserRoot> gl_root = ShowOnAGLDisplay(client_surface);
  ASSERT_TRUE(gl_root);

  gpu::ScopedExpectGLFailures expected;
  RootCompositorFrameSinkImpl* root_sink = manager_->GetRootFrameSinkForTesting(kFallbackRoot);
  ASSERT_NE(root_sink, nullptr);
  root_sink->display()->output_surface_for_testing()->context_provider()->ContextGL()->BindTexture(
      0x1234, 1);
  EXPECT_EQ(expected.calls(), std::vector<std::string>{"BindTexture"});
  SubmitClientFrame(client, client_surface, &client_frame_token);
  ASSERT_TRUE(RunUntil(
      [&] { return !gl_root->sink.is_connected() && !gl_root->display_private.is_connected(); }));
  EXPECT_TRUE(client.sink().is_connected());

  manager_->DestroyCompositorFrameSink(kFallbackRoot, base::DoNothing());
  gl_root = ShowOnAGLDisplay(client_surface);
  EXPECT_TRUE(gl_root);
  EXPECT_EQ(provider_->contexts_made(), 2);
  EXPECT_EQ(expected.calls().size(), 1u);
  EXPECT_EQ(DisablesHeard(), 0);
}

}  // namespace
}  // namespace loom
