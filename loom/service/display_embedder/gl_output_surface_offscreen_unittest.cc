#include "loom/service/display_embedder/gl_output_surface_offscreen.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loom/service/display/display_resource_provider_gl.h"
#include "loom/service/display/gl_renderer.h"
#include "loom/service/display/overlay_processor_stub.h"
#include "loom/service/display_embedder/recording_context_provider_for_testing.h"
#include "platform/base/bind.h"
#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/gpu/command_buffer/client/shared_image_interface.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {
namespace {

class GLOutputSurfaceOffscreenTest : public testing::Test {
 protected:
  void TearDown() override {
    surface_.reset();
    provider_ = nullptr;
    dependency_.reset();
    // Later tests of this binary draw on the shared context.
    if (gl::SharedGLContext* shared = gl::SharedGLContext::Get()) {
      ASSERT_TRUE(shared->MakeCurrent());
    }
  }

  void MakeRecordingSurface(int max_texture_size) {
    gpu::Capabilities caps;
    caps.max_texture_size = max_texture_size;
    provider_ = base::MakeRefCounted<RecordingProvider>(&gpu_, dependency_.get(), caps);
    surface_ = std::make_unique<GLOutputSurfaceOffscreen>(provider_);
    surface_->BindToClient(&client_);
  }
  void Reshape(const gfx::Size& size) {
    surface_->Reshape(size, 1.0f, gfx::ColorSpace(), gfx::BufferFormat::RGBA_8888, false);
  }

  base::test::TaskEnvironment task_environment_;
  TestGpuThread gpu_;
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> dependency_ =
      std::make_unique<DisplayCompositorMemoryAndTaskController>(gpu_.executor(), nullptr);
  base::scoped_refptr<RecordingProvider> provider_;
  RecordingClient client_;
  std::unique_ptr<GLOutputSurfaceOffscreen> surface_;
};

TEST_F(GLOutputSurfaceOffscreenTest, EmptyReshapeLeavesNoBackbuffer) {
  MakeRecordingSurface(1024);
  Reshape(gfx::Size(0, 5));
  surface_->BindFramebuffer();
  EXPECT_TRUE(provider_->gl.CallsNamed("BindFramebuffer").empty());
  EXPECT_TRUE(provider_->sii.images().empty());
}

TEST_F(GLOutputSurfaceOffscreenTest, BackbufferIsClampedToTheMaximumTextureSize) {
  MakeRecordingSurface(64);
  Reshape(gfx::Size(100, 30));
  ASSERT_EQ(provider_->sii.images().size(), 1u);
  const auto& image = provider_->sii.images().begin()->second;
  EXPECT_EQ(image.size, gfx::Size(64, 30));
  EXPECT_EQ(image.usage, 11u);
  EXPECT_EQ(provider_->gl.CallsNamed("FramebufferTexture2D").size(), 1u);
}

TEST_F(GLOutputSurfaceOffscreenTest, ReshapeReplacesAndDiscardFreesTheBackbuffer) {
  MakeRecordingSurface(1024);
  Reshape(gfx::Size(10, 10));
  Reshape(gfx::Size(12, 10));
  EXPECT_EQ(provider_->sii.created(), 2);
  EXPECT_EQ(provider_->sii.destroyed(), 1);
  surface_->DiscardBackbuffer();
  EXPECT_TRUE(provider_->sii.images().empty());
  surface_->BindFramebuffer();
  EXPECT_EQ(provider_->sii.images().size(), 1u);
  surface_.reset();
  EXPECT_TRUE(provider_->sii.images().empty());
}

TEST_F(GLOutputSurfaceOffscreenTest, EachSwapIsAcknowledgedOnceAfterItsToken) {
  MakeRecordingSurface(1024);
  Reshape(gfx::Size(10, 10));
  surface_->SetNeedsSwapSizeNotifications(true);
  surface_->SwapBuffers(OutputSurfaceFrame());
  EXPECT_TRUE(client_.events.empty());
  EXPECT_EQ(provider_->support.pending_signals(), 1u);
  provider_->support.RunSignals();
  EXPECT_EQ(client_.events, (std::vector<std::string>{"ack", "presented", "size 10x10"}));
  ASSERT_EQ(client_.timings.size(), 1u);
  ASSERT_EQ(client_.feedbacks.size(), 1u);
  EXPECT_EQ(client_.timings[0].swap_start, client_.feedbacks[0].timestamp);
  EXPECT_EQ(client_.feedbacks[0].interval, base::Microseconds(16000));
}

TEST_F(GLOutputSurfaceOffscreenTest, SwapOfADestroyedSurfaceReportsNothing) {
  MakeRecordingSurface(1024);
  Reshape(gfx::Size(10, 10));
  surface_->SwapBuffers(OutputSurfaceFrame());
  surface_.reset();
  provider_->support.RunSignals();
  EXPECT_TRUE(client_.events.empty());
}

constexpr base::TimeDelta kTimeout = base::Seconds(10);

// Hands the swap acknowledgements and presentations to the renderer, as the display does.
class RendererForwardingClient : public RecordingClient {
 public:
  void DidReceiveSwapBuffersAck(const gfx::SwapTimings& timings_in,
                                gfx::GpuFenceHandle release_fence) override {
    RecordingClient::DidReceiveSwapBuffersAck(timings_in, release_fence.Clone());
    renderer->SwapBuffersComplete(std::move(release_fence));
  }
  void DidReceivePresentationFeedback(const gfx::PresentationFeedback& feedback) override {
    RecordingClient::DidReceivePresentationFeedback(feedback);
    renderer->BuffersPresented();
  }

  GLRenderer* renderer = nullptr;
};

// The GL renderer drawing into the offscreen output on llvmpipe.
class GLRendererOnOffscreenOutputTest : public testing::Test {
 protected:
  static constexpr gfx::Size kSize{16, 16};

  void SetUp() override {
    provider_ = base::MakeRefCounted<LoomProcessContextProvider>(
        gpu_.executor(), nullptr, nullptr, nullptr, nullptr, dependency_.get(), settings_);
    ASSERT_EQ(provider_->BindToCurrentThread(), gpu::ContextResult::kSuccess);
    surface_ = std::make_unique<GLOutputSurfaceOffscreen>(provider_);
    surface_->BindToClient(&client_);
    resource_provider_ = std::make_unique<DisplayResourceProviderGL>(provider_.get(), true);
    child_ = resource_provider_->CreateChild(
        base::BindRepeating(
            [](std::vector<ReturnedResource>* out, std::vector<ReturnedResource> in) {
              for (ReturnedResource& resource : in) out->push_back(std::move(resource));
            },
            &returned_),
        {});
    renderer_ = std::make_unique<GLRenderer>(&settings_, &debug_settings_, surface_.get(),
                                             resource_provider_.get(), &overlay_processor_,
                                             task_environment_.GetMainThreadTaskRunner());
    renderer_->Initialize();
    renderer_->SetVisible(true);
    client_.renderer = renderer_.get();
  }

  void TearDown() override {
    renderer_.reset();
    resource_provider_.reset();
    surface_.reset();
    for (const gpu::Mailbox& mailbox : images_) {
      provider_->SharedImageInterface()->DestroySharedImage(gpu::SyncToken(), mailbox);
    }
    provider_ = nullptr;
    dependency_.reset();
    // Later tests of this binary draw on the shared context.
    if (gl::SharedGLContext* shared = gl::SharedGLContext::Get()) {
      ASSERT_TRUE(shared->MakeCurrent());
    }
  }

  gpu::gles2::GLES2Interface* gl() { return provider_->ContextGL(); }

  void DrawFrame() {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(kSize), gfx::Rect(kSize));
    root->has_transparent_background = true;
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, kSize, gfx::DisplayColorSpaces(), {});
  }

  std::array<uint8_t, 4> ReadPixel() {
    surface_->BindFramebuffer();
    std::array<uint8_t, 4> pixel{};
    gl()->ReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }

  // A shared image the client no longer uses: it goes back once nothing reads it.
  ResourceId ImportUnusedImage(uint32_t id) {
    gpu::SharedImageInterface* sii = provider_->SharedImageInterface();
    TransferableResource resource;
    resource.id = ResourceId::FromUnsafeValue(id);
    resource.size = kSize;
    resource.mailbox_holder.mailbox = sii->CreateSharedImage(
        RGBA_8888, kSize, gfx::ColorSpace(), kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType,
        gpu::SHARED_IMAGE_USAGE_GLES2 | gpu::SHARED_IMAGE_USAGE_DISPLAY, gpu::kNullSurfaceHandle);
    resource.mailbox_holder.texture_target = GL_TEXTURE_2D;
    resource.mailbox_holder.sync_token = sii->GenerateUnverifiedSyncToken();
    resource.is_overlay_candidate = true;
    images_.push_back(resource.mailbox_holder.mailbox);
    resource_provider_->ReceiveFromChild(child_, {resource});
    const ResourceId local = resource_provider_->GetChildToParentMap(child_).at(resource.id);
    resource_provider_->DeclareUsedResourcesFromChild(child_, {});
    return local;
  }

  // Runs the compositor thread's tasks until `count` swaps were acknowledged.
  [[nodiscard]] bool WaitForAcks(size_t count) {
    const base::TimeTicks deadline = base::TimeTicks::Now() + kTimeout;
    while (client_.timings.size() < count) {
      if (base::TimeTicks::Now() > deadline) return false;
      task_environment_.RunUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  base::test::TaskEnvironment task_environment_;
  TestGpuThread gpu_;
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> dependency_ =
      std::make_unique<DisplayCompositorMemoryAndTaskController>(gpu_.executor(), nullptr);
  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  OverlayProcessorStub overlay_processor_;
  base::scoped_refptr<LoomProcessContextProvider> provider_;
  RendererForwardingClient client_;
  std::unique_ptr<GLOutputSurfaceOffscreen> surface_;
  std::vector<ReturnedResource> returned_;
  std::unique_ptr<DisplayResourceProviderGL> resource_provider_;
  int child_ = 0;
  std::unique_ptr<GLRenderer> renderer_;
  std::vector<gpu::Mailbox> images_;
};

TEST_F(GLRendererOnOffscreenOutputTest, AFrameClearsTheBackbufferAndItsSwapIsAcknowledged) {
  DrawFrame();
  renderer_->SwapBuffers(DirectRenderer::SwapFrameData());
  ASSERT_TRUE(WaitForAcks(1));

  // Paint over what the renderer left, then let the next frame clear it again.
  surface_->BindFramebuffer();
  gl()->ClearColor(1, 0, 0, 1);
  gl()->Clear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(ReadPixel(), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  DrawFrame();
  EXPECT_EQ(ReadPixel(), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  GLint blend = 1;
  gl()->GetIntegerv(GL_BLEND, &blend);
  EXPECT_EQ(blend, 0);
  GLint viewport[4] = {};
  gl()->GetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], kSize.width());
  EXPECT_EQ(viewport[3], kSize.height());
  renderer_->SwapBuffers(DirectRenderer::SwapFrameData());
  ASSERT_TRUE(WaitForAcks(2));
  EXPECT_FALSE(renderer_->IsContextLost());
}

TEST_F(GLRendererOnOffscreenOutputTest, OverlayLocksAreHeldUntilTheNextSwapIsAcknowledged) {
  const ResourceId shown = ImportUnusedImage(1);
  DrawFrame();
  renderer_->AddPendingOverlayLockForTesting(
      std::make_unique<DisplayResourceProviderGL::ScopedOverlayLockGL>(resource_provider_.get(),
                                                                       shown));
  renderer_->SwapBuffers(DirectRenderer::SwapFrameData());
  ASSERT_TRUE(WaitForAcks(1));
  // Still on screen.
  EXPECT_TRUE(returned_.empty());

  DrawFrame();
  renderer_->SwapBuffers(DirectRenderer::SwapFrameData());
  EXPECT_TRUE(returned_.empty());
  ASSERT_TRUE(WaitForAcks(2));
  ASSERT_EQ(returned_.size(), 1u);
  EXPECT_EQ(returned_[0].id, ResourceId::FromUnsafeValue(1));
  EXPECT_TRUE(returned_[0].sync_token.HasData());
}

}  // namespace
}  // namespace loom
