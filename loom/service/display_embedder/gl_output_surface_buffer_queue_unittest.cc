/*
 * Exercises a GL output surface over a buffer queue against recorded GL calls, shared images and
 * client events, without checking pixels. The fixture keeps a raw pointer to the queue the surface
 * owns, so a case can compare buffer counts with what the provider recorded. A typical case
 * reshapes, draws frames and calls RunSignals on the recorded context support, after which the
 * acks and presentations are checked. Recorded calls and image counts add up over a case, so an
 * expected number includes what earlier frames did unless the calls were cleared.
 */
#include "loom/service/display_embedder/gl_output_surface_buffer_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "loom/service/display/display_compositor_memory_and_task_controller.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/test/scoped_command_line.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/settings/switches.h"
#include "platform/gl/gl_bindings.h"
#include "testing/display_embedder/recording_context_provider_for_testing.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {
namespace {

constexpr gfx::Size kQueueSize(20, 10);

class GLOutputSurfaceBufferQueueTest : public testing::Test {
 protected:
  void SetUp() override { MakeSurface(); }
  // The surface goes first because its destructor still issues GL calls and destroys shared images
  // through the provider. The provider was given a raw pointer to `dependency_`, so it is released
  // before that.
  void TearDown() override {
    surface_.reset();
    provider_ = nullptr;
    dependency_.reset();
  }

  // Runs from SetUp and again in a case that needs other start-up settings. The old surface is
  // dropped before the provider is replaced, since its queue points into that provider's shared
  // image interface.
  void MakeSurface() {
    surface_.reset();
    provider_ = base::MakeRefCounted<RecordingProvider>(&gpu_, dependency_.get(),
                                                        gpu::Capabilities());
    auto queue = std::make_unique<BufferQueue>(&provider_->sii, nullptr);
    // The pointer is taken before the queue is moved into the surface, because `queue` is null
    // afterwards.
    queue_ = queue.get();
    surface_ = std::make_unique<GLOutputSurfaceBufferQueue>(provider_, nullptr, std::move(queue));
    surface_->BindToClient(&client_);
  }
  void Reshape(const gfx::Size& size, bool use_stencil = false,
               gfx::BufferFormat format = gfx::BufferFormat::RGBA_8888) {
    surface_->Reshape(size, 1.0f, gfx::ColorSpace(), format, use_stencil);
  }
  // Binds, draws nothing and swaps the whole buffer.
  void DrawFrame() {
    surface_->BindFramebuffer();
    surface_->SwapBuffers(OutputSurfaceFrame());
  }
  // Like DrawFrame, but the swap carries a damage rectangle, which the queue then counts as missed
  // by the other buffers.
  void DrawPartialFrame(const gfx::Rect& damage) {
    surface_->BindFramebuffer();
    OutputSurfaceFrame frame;
    frame.partial_swap_rect = damage;
    surface_->SwapBuffers(std::move(frame));
  }
  // Counts the calls recorded by the present provider since it was made or last cleared;
  // MakeSurface starts again from zero.
  size_t CallsNamed(const char* name) const { return provider_->gl.CallsNamed(name).size(); }

  base::test::TaskEnvironment task_environment_;
  TestGpuThread gpu_;
  // Must stay below `gpu_`: members are initialized in declaration order and this initializer
  // calls into `gpu_`.
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> dependency_ =
      std::make_unique<DisplayCompositorMemoryAndTaskController>(gpu_.executor(), nullptr);
  base::scoped_refptr<RecordingProvider> provider_;
  RecordingClient client_;
  // Not owned; it dangles once `surface_` is reset, so buffer counts have to be read before that.
  BufferQueue* queue_ = nullptr;
  std::unique_ptr<GLOutputSurfaceBufferQueue> surface_;
};

TEST_F(GLOutputSurfaceBufferQueueTest, DrawsIntoItsOwnFramebufferPresentedAsAnOverlay) {
  const OutputSurface::Capabilities& caps = surface_->capabilities();
  EXPECT_EQ(caps.pending_swap_params.GetMax(), 2);
  EXPECT_FALSE(caps.uses_default_gl_framebuffer);
  EXPECT_EQ(caps.output_surface_origin, gfx::SurfaceOrigin::kTopLeft);
  EXPECT_FALSE(caps.only_invalidates_damage_rect);
  EXPECT_TRUE(caps.supports_target_damage);
  // The queue holds one buffer more than the swaps that may be pending: 3 for 2 here, and 2 for 1
  // in the double-buffered case.
  EXPECT_EQ(queue_->max_buffers(), 3u);
  EXPECT_TRUE(surface_->IsDisplayedAsOverlayPlane());
}

TEST_F(GLOutputSurfaceBufferQueueTest, DoubleBufferingKeepsOneSwapPending) {
  base::test::ScopedCommandLine command_line;
  command_line.GetProcessCommandLine()->AppendSwitch(switches::kDoubleBufferCompositing);
  // SetUp built its surface before the switch was appended, so a second one is made to pick the
  // switch up.
  MakeSurface();
  EXPECT_EQ(surface_->capabilities().pending_swap_params.GetMax(), 1);
  EXPECT_EQ(queue_->max_buffers(), 2u);
}

TEST_F(GLOutputSurfaceBufferQueueTest, ABufferIsBoundOncePerFrameAndReleasedAtTheSwap) {
  Reshape(kQueueSize);
  // Drops the calls made by construction and Reshape, so that the counts below belong to the two
  // binds alone.
  provider_->gl.ClearCalls();
  surface_->BindFramebuffer();
  // The second bind in the same frame binds the framebuffer again but must not take another
  // buffer, wait again or open a second access.
  surface_->BindFramebuffer();
  ASSERT_EQ(provider_->sii.images().size(), 1u);
  EXPECT_EQ(CallsNamed("BindFramebuffer"), 2u);
  EXPECT_EQ(CallsNamed("WaitSyncTokenTALVENOR"), 1u);
  EXPECT_EQ(CallsNamed("CreateAndTexStorage2DSharedImageTALVENOR"), 1u);
  const auto access = provider_->gl.CallsNamed("BeginSharedImageAccessDirectTALVENOR");
  ASSERT_EQ(access.size(), 1u);
  EXPECT_EQ(access[0].args[1], GL_SHARED_IMAGE_ACCESS_MODE_READWRITE_TALVENOR);
  const auto attach = provider_->gl.CallsNamed("FramebufferTexture2D");
  ASSERT_EQ(attach.size(), 1u);
  // Arguments are indexed from 0 in GL order: target, attachment, texture target, texture, level.
  // Index 2 is therefore the texture target and index 3 the texture id that the overlay must
  // report.
  EXPECT_EQ(attach[0].args[2], GL_TEXTURE_2D);
  EXPECT_EQ(surface_->GetOverlayTextureId(), attach[0].args[3]);
  EXPECT_EQ(surface_->GetOverlayMailbox(), provider_->sii.images().begin()->first);
  EXPECT_EQ(CallsNamed("GenRenderbuffers"), 0u) << "no stencil was asked for";

  surface_->SwapBuffers(OutputSurfaceFrame());
  EXPECT_EQ(CallsNamed("EndSharedImageAccessDirectTALVENOR"), 1u);
  // The last bind names framebuffer 0, so the swap leaves the surface's own framebuffer unbound.
  EXPECT_EQ(provider_->gl.CallsNamed("BindFramebuffer").back().args[1], 0);
  EXPECT_EQ(provider_->support.swaps.size(), 1u);
  // The buffer stays the overlay after the swap.
  EXPECT_EQ(surface_->GetOverlayTextureId(), attach[0].args[3]);
}

TEST_F(GLOutputSurfaceBufferQueueTest, BuffersCycleWithTheDamageTheyMissed) {
  // The rectangles do not overlap, so a wrong frame in the damage history changes the expected
  // result.
  const gfx::Rect second(1, 1, 2, 2), third(5, 5, 2, 2), fourth(9, 1, 3, 3);
  Reshape(kQueueSize);
  DrawFrame();
  DrawPartialFrame(second);
  DrawPartialFrame(third);
  // No signal has run yet, so no earlier buffer is free and the three frames need three buffers,
  // which is also the queue's maximum.
  EXPECT_EQ(provider_->sii.created(), 3);
  EXPECT_EQ(queue_->allocated_count(), 3u);
  // Three flips: the third frame is shown, the first two buffers are free.
  provider_->support.RunSignals();
  EXPECT_EQ(client_.events, (std::vector<std::string>{"ack", "presented", "ack", "presented",
                                                       "ack", "presented"}));

  // The last freed buffer comes first; it held the second frame and missed the third.
  EXPECT_EQ(surface_->GetCurrentFramebufferDamage(), third);
  // This frame goes into the second frame's buffer, which leaves the first frame's buffer as the
  // next one to draw.
  DrawPartialFrame(fourth);
  EXPECT_EQ(provider_->sii.created(), 3) << "a freed buffer is reused";
  EXPECT_EQ(CallsNamed("CreateAndTexStorage2DSharedImageTALVENOR"), 3u)
      << "a reused buffer keeps its texture";
  EXPECT_EQ(provider_->support.swaps.back().first, "PartialSwapBuffers");
  // The first frame's buffer missed everything since.
  gfx::Rect missed = second;
  // Union gives the bounding box: (1,1 2x2) with (5,5 2x2) is (1,1 6x6), and adding (9,1 3x3)
  // gives (1,1 11x6).
  missed.Union(third);
  missed.Union(fourth);
  EXPECT_EQ(surface_->GetCurrentFramebufferDamage(), missed);
}

TEST_F(GLOutputSurfaceBufferQueueTest, OnlyAChangedReshapeThrowsTheBuffersAway) {
  Reshape(kQueueSize);
  DrawFrame();
  // Size, scale, colour space, format and stencil use are the same as before, so the buffer and
  // its texture must survive.
  Reshape(kQueueSize);
  EXPECT_EQ(CallsNamed("DeleteTextures"), 0u);
  EXPECT_EQ(provider_->sii.destroyed(), 0);

  Reshape(gfx::Size(30, 10));
  EXPECT_EQ(CallsNamed("DeleteTextures"), 1u);
  // One frame was drawn, so one buffer existed and one image is destroyed.
  EXPECT_EQ(provider_->sii.destroyed(), 1);
  // Between the reshape and the next bind there is no buffer to present, so the overlay texture is
  // 0 and the mailbox is zero.
  EXPECT_EQ(surface_->GetOverlayTextureId(), 0u);
  EXPECT_TRUE(surface_->GetOverlayMailbox().IsZero());
  surface_->BindFramebuffer();
  EXPECT_EQ(provider_->sii.created(), 2);
  EXPECT_EQ(provider_->sii.images().begin()->second.size, gfx::Size(30, 10));
}

TEST_F(GLOutputSurfaceBufferQueueTest, AStencilBufferOfTheReshapeSizeIsMadeAndDroppedOnRequest) {
  Reshape(kQueueSize, /*use_stencil=*/true);
  surface_->BindFramebuffer();
  const auto storage = provider_->gl.CallsNamed("RenderbufferStorage");
  ASSERT_EQ(storage.size(), 1u);
  // The arguments are target, format, width and height; 20 and 10 come from `kQueueSize`.
  EXPECT_EQ(storage[0].args, (std::vector<double>{GL_RENDERBUFFER, GL_STENCIL_INDEX8, 20, 10}));
  const auto attach = provider_->gl.CallsNamed("FramebufferRenderbuffer");
  ASSERT_EQ(attach.size(), 1u);
  EXPECT_EQ(attach[0].args[1], GL_STENCIL_ATTACHMENT);
  surface_->SwapBuffers(OutputSurfaceFrame());

  // Same buffers, no stencil: only the stencil buffer goes.
  Reshape(kQueueSize, /*use_stencil=*/false);
  EXPECT_EQ(CallsNamed("DeleteRenderbuffers"), 1u);
  // Index 3 is the renderbuffer; 0 there detaches the stencil from the framebuffer.
  EXPECT_EQ(provider_->gl.CallsNamed("FramebufferRenderbuffer").back().args[3], 0);
  EXPECT_EQ(CallsNamed("DeleteTextures"), 0u);
  EXPECT_EQ(provider_->sii.destroyed(), 0);
}

TEST_F(GLOutputSurfaceBufferQueueTest, ARecreateResultThrowsTheBuffersAwayAndAsksForARedraw) {
  Reshape(kQueueSize, /*use_stencil=*/true);
  DrawFrame();
  // Set between the two frames, so the first swap succeeds and the second is the one told to
  // recreate its buffers.
  provider_->support.swap_result = gfx::SwapResult::NAK_RECREATE_BUFFERS;
  DrawFrame();
  provider_->support.RunSignals();
  // The refused swap still gets its ack and its presentation; the redraw request for the full
  // 20x10 area comes between them.
  EXPECT_EQ(client_.events,
            (std::vector<std::string>{"ack", "presented", "ack",
                                      "redraw " + gfx::Rect(kQueueSize).ToString(), "presented"}));
  EXPECT_EQ(queue_->allocated_count(), 0u);
  // Both frames had a buffer of their own with a texture, while one stencil buffer served them
  // both.
  EXPECT_EQ(CallsNamed("DeleteTextures"), 2u);
  EXPECT_EQ(CallsNamed("DeleteRenderbuffers"), 1u);
  EXPECT_EQ(surface_->GetOverlayTextureId(), 0u);

  // The next frame draws into a new buffer with a new stencil buffer.
  provider_->support.swap_result = gfx::SwapResult::ACK;
  surface_->BindFramebuffer();
  // Two buffers from before the refusal plus the new one make three; the stencil buffer was made
  // once before and once after.
  EXPECT_EQ(provider_->sii.created(), 3);
  EXPECT_EQ(CallsNamed("GenRenderbuffers"), 2u);
}

TEST_F(GLOutputSurfaceBufferQueueTest, SwapsOutstandingWhenTheBuffersGoStillCompleteInOrder) {
  Reshape(kQueueSize);
  DrawFrame();
  DrawFrame();
  // Two swaps are still waiting for their signal when the new size throws their buffers away;
  // their completions must not be lost or matched to the third frame's buffer.
  Reshape(gfx::Size(30, 10));
  DrawFrame();
  provider_->support.RunSignals();
  EXPECT_EQ(client_.timings.size(), 3u);
  // The third frame's buffer is the only one alive, and it is on screen now.
  EXPECT_EQ(queue_->allocated_count(), 1u);
  // With the sole remaining buffer on screen, the next frame needs a new one. That holds no
  // earlier frame, so its damage is the whole 30x10 area.
  EXPECT_EQ(surface_->GetCurrentFramebufferDamage(), gfx::Rect(30, 10));
}

TEST_F(GLOutputSurfaceBufferQueueTest, TheCopyFormatFollowsTheBufferFormat) {
  Reshape(kQueueSize, false, gfx::BufferFormat::RGBA_8888);
  EXPECT_EQ(surface_->GetFramebufferCopyTextureFormat(), static_cast<uint32_t>(GL_RGBA));
  // BGRX has no usable alpha channel, hence a copy format without alpha.
  Reshape(kQueueSize, false, gfx::BufferFormat::BGRX_8888);
  EXPECT_EQ(surface_->GetFramebufferCopyTextureFormat(), static_cast<uint32_t>(GL_RGB));
}

TEST_F(GLOutputSurfaceBufferQueueTest, TheDisplayTransformReachesTheContextAndTheSwapSize) {
  surface_->SetDisplayTransformHint(gfx::OVERLAY_TRANSFORM_ROTATE_90);
  EXPECT_EQ(provider_->support.display_transform, gfx::OVERLAY_TRANSFORM_ROTATE_90);
  EXPECT_EQ(surface_->GetDisplayTransform(), gfx::OVERLAY_TRANSFORM_ROTATE_90);
  surface_->SetNeedsSwapSizeNotifications(true);
  Reshape(kQueueSize);
  DrawFrame();
  provider_->support.RunSignals();
  // A quarter turn exchanges width and height, so the 20x10 buffer is reported as 10x20. The size
  // arrives between the ack and the presentation.
  EXPECT_EQ(client_.events,
            (std::vector<std::string>{"ack", "size 10x20", "presented"}));
}

TEST_F(GLOutputSurfaceBufferQueueTest, DestructionFreesEveryBufferBehindATokenOfTheContext) {
  Reshape(kQueueSize, /*use_stencil=*/true);
  DrawFrame();
  DrawFrame();
  // Both swaps have made tokens already, so the count is taken here to isolate the one made by
  // destruction. That single token covers both buffers.
  const size_t tokens_before = CallsNamed("GenUnverifiedSyncTokenTALVENOR");
  // The fixture's own reference keeps the provider alive, so its records can still be read after
  // the surface is gone.
  surface_.reset();
  EXPECT_TRUE(provider_->sii.images().empty());
  EXPECT_EQ(CallsNamed("GenUnverifiedSyncTokenTALVENOR"), tokens_before + 1);
  EXPECT_EQ(CallsNamed("DeleteFramebuffers"), 1u);
  EXPECT_EQ(CallsNamed("DeleteRenderbuffers"), 1u);
  EXPECT_EQ(CallsNamed("DeleteTextures"), 2u);
}

}  // namespace
}  // namespace loom
