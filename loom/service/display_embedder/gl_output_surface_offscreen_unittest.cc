#include "loom/service/display_embedder/gl_output_surface_offscreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "loom/service/display_embedder/recording_context_provider_for_testing.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/test/task_environment.h"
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

}  // namespace
}  // namespace loom
