/*
 * Checks an offscreen GL output surface in two ways: against a recording provider, for calls,
 * image counts and event order, and on a real context, for the pixels drawn. A case first picks
 * one of the two MakeSurface helpers, which also binds the client, and then reshapes. With the
 * recorder a swap completes when the case calls RunSignals; with the real context the case has to
 * run this thread's tasks until the events arrive.
 */
#include "loom/service/display_embedder/gl_output_surface_offscreen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/test/run_until.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "testing/display_embedder/recording_context_provider_for_testing.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {
namespace {

class GLOutputSurfaceOffscreenTest : public testing::Test {
 protected:
  // The surface frees its backbuffer through its provider, and both kinds of provider hold a raw
  // pointer to `dependency_`, which fixes this order.
  void TearDown() override {
    surface_.reset();
    provider_ = nullptr;
    real_provider_ = nullptr;
    dependency_.reset();
    // Later tests of this binary draw on the shared context.
    if (gl::SharedGLContext* shared = gl::SharedGLContext::Get()) {
      ASSERT_TRUE(shared->MakeCurrent());
    }
  }

  // The limit has to be in the capabilities before the provider is built, since the surface reads
  // it from there when it makes a backbuffer.
  void MakeRecordingSurface(int max_texture_size) {
    gpu::Capabilities caps;
    caps.max_texture_size = max_texture_size;
    provider_ = base::MakeRefCounted<RecordingProvider>(&gpu_, dependency_.get(), caps);
    surface_ = std::make_unique<GLOutputSurfaceOffscreen>(provider_);
    surface_->BindToClient(&client_);
  }
  // A surface over a real context of the GPU thread, drawing on llvmpipe.
  void MakeRealSurface() {
    // The context is bound to this thread before a surface is built on it, because the surface
    // issues its GL calls from here.
    real_provider_ = base::MakeRefCounted<LoomProcessContextProvider>(
        gpu_.executor(), nullptr, nullptr, nullptr, nullptr, dependency_.get(),
        RendererSettings());
    ASSERT_EQ(real_provider_->BindToCurrentThread(), gpu::ContextResult::kSuccess);
    surface_ = std::make_unique<GLOutputSurfaceOffscreen>(real_provider_);
    surface_->BindToClient(&client_);
  }
  // Runs this thread's tasks until the client heard `count` events, for ten seconds at most.
  bool RunUntilEvents(size_t count) {
    // `count` is a total since the fixture was made, not the number of new events.
    return base::test::RunUntil([&] { return client_.events.size() >= count; });
  }
  // Reads from whichever framebuffer is bound, so the surface's own must be bound first. The call
  // waits for the drawing issued before it.
  std::array<uint8_t, 4> ReadPixel(int x, int y) {
    std::array<uint8_t, 4> pixel{};
    real_provider_->ContextGL()->ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }
  void Reshape(const gfx::Size& size) {
    surface_->Reshape(size, 1.0f, gfx::ColorSpace(), gfx::BufferFormat::RGBA_8888, false);
  }

  base::test::TaskEnvironment task_environment_;
  TestGpuThread gpu_;
  // Its initializer uses `gpu_`, so it has to be declared after it.
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> dependency_ =
      std::make_unique<DisplayCompositorMemoryAndTaskController>(gpu_.executor(), nullptr);
  base::scoped_refptr<RecordingProvider> provider_;
  base::scoped_refptr<LoomProcessContextProvider> real_provider_;
  RecordingClient client_;
  std::unique_ptr<GLOutputSurfaceOffscreen> surface_;
};

TEST_F(GLOutputSurfaceOffscreenTest, EmptyReshapeLeavesNoBackbuffer) {
  MakeRecordingSurface(1024);
  // One zero side is enough to make the size empty, even though the height is 5.
  Reshape(gfx::Size(0, 5));
  // The bind tries again to make a backbuffer, finds the size still empty and returns without a GL
  // call.
  surface_->BindFramebuffer();
  EXPECT_TRUE(provider_->gl.CallsNamed("BindFramebuffer").empty());
  EXPECT_TRUE(provider_->sii.images().empty());
}

TEST_F(GLOutputSurfaceOffscreenTest, BackbufferIsClampedToTheMaximumTextureSize) {
  MakeRecordingSurface(64);
  Reshape(gfx::Size(100, 30));
  ASSERT_EQ(provider_->sii.images().size(), 1u);
  const auto& image = provider_->sii.images().begin()->second;
  // The width is cut from 100 to 64; the height of 30 is under the limit and stays.
  EXPECT_EQ(image.size, gfx::Size(64, 30));
  // Three distinct usage flags are combined, and 11 is 8 + 2 + 1, three bits set.
  EXPECT_EQ(image.usage, 11u);
  EXPECT_EQ(provider_->gl.CallsNamed("FramebufferTexture2D").size(), 1u);
}

TEST_F(GLOutputSurfaceOffscreenTest, ReshapeReplacesAndDiscardFreesTheBackbuffer) {
  MakeRecordingSurface(1024);
  Reshape(gfx::Size(10, 10));
  Reshape(gfx::Size(12, 10));
  // The recorder counts over the whole case: both reshapes created an image, and the second
  // destroyed the first one's.
  EXPECT_EQ(provider_->sii.created(), 2);
  EXPECT_EQ(provider_->sii.destroyed(), 1);
  EXPECT_EQ(provider_->gl.CallsNamed("DeleteTextures").size(), 1u)
      << "the old backbuffer's texture goes with its image";
  surface_->DiscardBackbuffer();
  EXPECT_TRUE(provider_->sii.images().empty());
  // After the discard the bind rebuilds the backbuffer from the stored size, 12x10, without
  // another reshape.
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
  // The swap has queued its token callback but nothing may reach the client until the signal runs.
  EXPECT_TRUE(client_.events.empty());
  EXPECT_EQ(provider_->support.pending_signals(), 1u);
  provider_->support.RunSignals();
  EXPECT_EQ(client_.events, (std::vector<std::string>{"ack", "presented", "size 10x10"}));
  ASSERT_EQ(client_.timings.size(), 1u);
  ASSERT_EQ(client_.feedbacks.size(), 1u);
  // Swap start, swap end and presentation share a single clock reading, so they can be compared
  // exactly.
  EXPECT_EQ(client_.timings[0].swap_start, client_.feedbacks[0].timestamp);
  EXPECT_EQ(client_.timings[0].swap_end, client_.timings[0].swap_start);
  EXPECT_EQ(client_.feedbacks[0].interval, base::Microseconds(16000));
}

TEST_F(GLOutputSurfaceOffscreenTest, SwapOfADestroyedSurfaceReportsNothing) {
  MakeRecordingSurface(1024);
  Reshape(gfx::Size(10, 10));
  surface_->SwapBuffers(OutputSurfaceFrame());
  surface_.reset();
  // The provider outlives the surface, so the signal still fires; the callback is bound to a weak
  // pointer that is no longer valid and is dropped.
  provider_->support.RunSignals();
  EXPECT_TRUE(client_.events.empty());
}

TEST_F(GLOutputSurfaceOffscreenTest, DrawsIntoASharedImageOnARealContext) {
  MakeRealSurface();
  Reshape(gfx::Size(4, 2));
  gpu::gles2::GLES2Interface* gl = real_provider_->ContextGL();
  // No bind is needed here, as the reshape leaves its new framebuffer bound.
  ASSERT_EQ(gl->CheckFramebufferStatus(GL_FRAMEBUFFER),
            static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  gl->ClearColor(0, 1, 0, 1);
  gl->Clear(GL_COLOR_BUFFER_BIT);
  surface_->SwapBuffers(OutputSurfaceFrame());
  // An ack and a presentation; size notifications were not requested, so waiting for a third event
  // would time out.
  ASSERT_TRUE(RunUntilEvents(2));
  EXPECT_EQ(client_.events, (std::vector<std::string>{"ack", "presented"}));

  surface_->BindFramebuffer();
  // The clear colour 0, 1, 0, 1 reads back as bytes 0, 255, 0, 255. The two pixels are opposite
  // corners of the 4x2 image.
  EXPECT_EQ(ReadPixel(0, 0), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(ReadPixel(3, 1), (std::array<uint8_t, 4>{0, 255, 0, 255}));

  // A new backbuffer of the next size is drawn and read the same way.
  Reshape(gfx::Size(3, 3));
  gl->ClearColor(1, 0, 0, 1);
  gl->Clear(GL_COLOR_BUFFER_BIT);
  surface_->SwapBuffers(OutputSurfaceFrame());
  // The events of the first swap are still in the list, so the second swap's two bring the total
  // to 4.
  ASSERT_TRUE(RunUntilEvents(4));
  // Row 2 did not exist in the 4x2 image, so this pixel also shows that the new size took effect.
  EXPECT_EQ(ReadPixel(2, 2), (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

// The renderer discards what the capabilities name: the colour attachment of this surface's
// framebuffer, which the driver accepts, not the default framebuffer's colour.
TEST_F(GLOutputSurfaceOffscreenTest, DiscardingTheBackbufferNamesItsColourAttachment) {
  MakeRealSurface();
  Reshape(gfx::Size(2, 2));
  ASSERT_FALSE(surface_->capabilities().uses_default_gl_framebuffer);
  gpu::gles2::GLES2Interface* gl = real_provider_->ContextGL();
  // GL keeps an error until it is read, so earlier ones are drained here; otherwise the check
  // below could report an error that the discard did not cause.
  while (gl->GetError() != GL_NO_ERROR) {
  }
  const GLenum attachment = GL_COLOR_ATTACHMENT0;
  gl->DiscardFramebufferEXT(GL_FRAMEBUFFER, 1, &attachment);
  EXPECT_EQ(gl->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace loom
