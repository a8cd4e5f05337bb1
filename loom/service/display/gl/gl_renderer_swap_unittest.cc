/*
 * Checks what a swap tells the output surface and when overlay resources return to their client.
 * The tests draw through the fixture's renderer, read the recorded output frames for damage and
 * bounds, and play the GPU side by calling SwapBuffersComplete, BuffersPresented and
 * DidReceiveTextureInUseResponses by hand. Releases are seen through returned_, while the
 * renderer's testing counters show in which queue a lock is waiting.
 */
#include <sys/eventfd.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/gl/gl_renderer.h"
#include "platform/base/memory/scoped_fd.h"
#include "platform/gfx/gpu_fence_handle.h"
#include "testing/display/gl_renderer_test_fixture.h"

namespace loom {
namespace {

using Call = TestGLES2Interface::Call;
using OverlayLock = DisplayResourceProviderGL::ScopedOverlayLockGL;

// A release fence that has already signalled, so that unlocking never waits.
gfx::GpuFenceHandle SignalledFence() {
  // An initial count of 1 makes the descriptor readable from the start, with no later write
  // needed.
  return gfx::GpuFenceHandle(base::ScopedFD(eventfd(1, EFD_CLOEXEC)));
}

// Adds helpers that put overlay locks into a swapped frame and tell which resources have come
// back.
class GLRendererSwapTest : public GLRendererTest {
 protected:
  // Draws and swaps a frame that shows `ids` as overlays. Their client uses them no more, so
  // each goes back once nothing reads it.
  void SwapFrameWithOverlays(const std::vector<ResourceId>& ids) {
    DrawFrame();
    // The locks must be added before Swap, since SwapBuffers takes whatever is pending at that
    // moment as the frame's list.
    for (ResourceId id : ids) {
      renderer_->AddPendingOverlayLockForTesting(
          std::make_unique<OverlayLock>(provider_.get(), id));
    }
    // The client gives up its use only after the locks are taken. From then on the locks alone
    // hold the resources, so a return in returned_ shows that a lock was released.
    provider_->DeclareUsedResourcesFromChild(child_, {});
    Swap();
  }

  // Looks for the number that was passed to Import, not for the id that Import gave back.
  bool WentBack(uint32_t client_id) const {
    for (const ReturnedResource& resource : returned_) {
      if (resource.id == ResourceId::FromUnsafeValue(client_id)) return true;
    }
    return false;
  }
};

TEST_F(GLRendererSwapTest, TheSwapCarriesDamageBoundsOrAnEmptyRectAsTheOutputAllows) {
  struct Case {
    const char* name;
    bool partial_swap = false;
    gfx::SurfaceOrigin origin = gfx::SurfaceOrigin::kBottomLeft;
    bool empty_swap = false;
    bool swap_with_bounds = false;
    gfx::Rect damage;
    // No value means that partial_swap_rect must stay unset, which is not the same as being set to
    // an empty rectangle.
    std::optional<gfx::Rect> expected;
  };
  // The flipped cases follow from a surface of 100 by 100: y = 20 with height 40 becomes 100 - 20
  // - 40 = 40. The last case enables partial swap too, to show that bounds win over it.
  const Case cases[] = {
      {"bottom-left partial swap flips y", true, gfx::SurfaceOrigin::kBottomLeft, false, false,
       gfx::Rect(10, 20, 30, 40), gfx::Rect(10, 40, 30, 40)},
      {"damage outside the surface is clipped first", true, gfx::SurfaceOrigin::kBottomLeft, false,
       false, gfx::Rect(90, 90, 20, 20), gfx::Rect(90, 0, 10, 10)},
      {"top-left partial swap keeps y", true, gfx::SurfaceOrigin::kTopLeft, false, false,
       gfx::Rect(10, 20, 30, 40), gfx::Rect(10, 20, 30, 40)},
      {"no damage with empty swaps", false, gfx::SurfaceOrigin::kBottomLeft, true, false,
       gfx::Rect(), gfx::Rect()},
      {"no damage without empty swaps", false, gfx::SurfaceOrigin::kBottomLeft, false, false,
       gfx::Rect(), std::nullopt},
      {"swap with bounds", true, gfx::SurfaceOrigin::kBottomLeft, false, true,
       gfx::Rect(10, 20, 30, 40), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings and context capabilities have to be in place when MakeRenderer builds the renderer.
    settings_.partial_swap_enabled = c.partial_swap;
    context_->test_capabilities().post_sub_buffer = c.partial_swap;
    context_->test_capabilities().commit_overlay_planes = c.empty_swap;
    context_->test_capabilities().swap_buffers_with_bounds = c.swap_with_bounds;
    MakeRenderer();
    output_->mutable_capabilities().output_surface_origin = c.origin;
    EXPECT_EQ(renderer_->use_partial_swap(), c.partial_swap && !c.swap_with_bounds);

    // Swapping a first frame resets the accumulated damage, so the second one carries only the
    // damage of the case.
    DrawFrame();
    Swap();
    DrawFrame({.damage = c.damage});
    DirectRenderer::SwapFrameData data;
    // Two entries make it visible that the latency info travels with the frame instead of being
    // dropped.
    data.latency_info.resize(2);
    data.top_controls_visible_height_changed = true;
    renderer_->SwapBuffers(std::move(data));

    // The count is the same in each pass of the loop, so this relies on MakeRenderer starting with
    // no recorded frames.
    ASSERT_EQ(output_->frames.size(), 2u);
    const OutputSurfaceFrame& frame = output_->frames[1];
    EXPECT_EQ(frame.size, kViewport);
    EXPECT_EQ(frame.partial_swap_rect, c.expected);
    EXPECT_TRUE(frame.content_bounds.empty());
    EXPECT_EQ(frame.latency_info.size(), 2u);
    EXPECT_TRUE(frame.top_controls_visible_height_changed);
  }
}

// A skipped swap leaves swap_buffer_rect_ alone, so the following frame's damage is joined to it.
TEST_F(GLRendererSwapTest, DamageOfASkippedSwapGoesWithTheNextSwap) {
  settings_.partial_swap_enabled = true;
  context_->test_capabilities().post_sub_buffer = true;
  MakeRenderer();
  // With a top-left origin y is not flipped, and the expected rectangle is the plain union of the
  // two damages.
  output_->mutable_capabilities().output_surface_origin = gfx::SurfaceOrigin::kTopLeft;
  DrawFrame();
  Swap();
  DrawFrame({.damage = gfx::Rect(0, 0, 10, 10)});
  renderer_->SwapBuffersSkipped();
  DrawFrame({.damage = gfx::Rect(20, 20, 10, 10)});
  Swap();
  ASSERT_EQ(output_->frames.size(), 2u);
  // The smallest rectangle around (0, 0, 10, 10) and (20, 20, 10, 10) reaches from 0 to 30 on both
  // axes.
  EXPECT_EQ(output_->frames[1].partial_swap_rect, gfx::Rect(0, 0, 30, 30));
}

TEST_F(GLRendererSwapTest, AFramesOverlaysAreReleasedWhenTheNextSwapCompletes) {
  MakeRenderer();
  SwapFrameWithOverlays({Import(1)});
  // The only frame swapped is on screen: nothing goes.
  renderer_->SwapBuffersComplete(gfx::GpuFenceHandle());
  EXPECT_EQ(renderer_->swapped_overlay_frames_for_testing(), 1u);
  EXPECT_TRUE(returned_.empty());

  // Now two lists are queued, so the completion may let go of the front one, which holds resource
  // 1.
  SwapFrameWithOverlays({Import(2)});
  renderer_->SwapBuffersComplete(gfx::GpuFenceHandle());
  EXPECT_TRUE(WentBack(1));
  EXPECT_FALSE(WentBack(2));
  EXPECT_EQ(renderer_->swapped_overlay_frames_for_testing(), 1u);
  // Nothing waits for a presentation without a release fence.
  EXPECT_EQ(renderer_->read_lock_release_fence_frames_for_testing(), 1u);
  // The entry counted above is an empty list. Dropping it changes the counter but returns no
  // further resource.
  renderer_->BuffersPresented();
  EXPECT_EQ(renderer_->read_lock_release_fence_frames_for_testing(), 0u);
  EXPECT_EQ(returned_.size(), 1u);
}

// Both conditions are needed for a lock to be kept: a release fence from the swap and a read lock
// fence on the resource. Resource 1 has both, while resource 2 lacks the second and goes back at
// completion.
TEST_F(GLRendererSwapTest, FencedOverlaysWithAReleaseFenceWaitForThePresentation) {
  MakeRenderer();
  SwapFrameWithOverlays({Import(1, /*read_lock_fences=*/true), Import(2)});
  SwapFrameWithOverlays({Import(3)});
  renderer_->SwapBuffersComplete(SignalledFence());
  EXPECT_TRUE(WentBack(2));
  EXPECT_FALSE(WentBack(1));
  renderer_->BuffersPresented();
  ASSERT_TRUE(WentBack(1));
  // Both resources carry the fence, because it is set on all locks of the frame before they are
  // split into kept and released ones.
  for (const ReturnedResource& resource : returned_) {
    SCOPED_TRACE(resource.id.GetUnsafeValue());
    EXPECT_FALSE(resource.release_fence.is_null());
  }
  // Presentations with nothing waiting change nothing.
  renderer_->BuffersPresented();
  EXPECT_EQ(returned_.size(), 2u);
}

TEST_F(GLRendererSwapTest, WithGPUQueriesOverlaysWaitForTheTextureInUseAnswer) {
  settings_.release_overlay_resources_after_gpu_query = true;
  MakeRenderer();
  const ResourceId shown = Import(1);
  // Two locks on one resource share a texture id, which exercises the duplicate branch of the
  // completion.
  SwapFrameWithOverlays({shown, shown});
  gl().ClearCalls();
  renderer_->SwapBuffersComplete(gfx::GpuFenceHandle());
  EXPECT_EQ(renderer_->swapped_overlay_frames_for_testing(), 0u);
  // The second lock of the same texture was let go at once; the first waits.
  ASSERT_EQ(renderer_->awaiting_release_overlay_locks_for_testing(), 1u);
  const std::vector<Call> queries = gl().CallsNamed("ScheduleCALayerInUseQueryTALVENOR");
  ASSERT_EQ(queries.size(), 1u);
  ASSERT_EQ(queries[0].args.size(), 2u);
  // The recorded arguments are the number of textures followed by their ids.
  EXPECT_EQ(queries[0].args[0], 1);
  const uint32_t texture = static_cast<uint32_t>(queries[0].args[1]);
  EXPECT_NE(texture, 0u);

  // Neither answer may release anything: the first says the texture is still in use, and the
  // second names a texture that is not waiting.
  renderer_->DidReceiveTextureInUseResponses({{texture, true}, {texture + 100, false}});
  EXPECT_EQ(renderer_->awaiting_release_overlay_locks_for_testing(), 1u);
  EXPECT_TRUE(returned_.empty());
  renderer_->DidReceiveTextureInUseResponses({{texture, false}});
  EXPECT_EQ(renderer_->awaiting_release_overlay_locks_for_testing(), 0u);
  EXPECT_TRUE(WentBack(1));
}

TEST_F(GLRendererSwapTest, WithGPUQueriesEveryCompletionAsksAboutAllWaitingTexturesInOrder) {
  settings_.release_overlay_resources_after_gpu_query = true;
  MakeRenderer();
  const ResourceId first = Import(1);
  const ResourceId second = Import(2);
  // The overlays are given in reverse order of import, so the ascending ids expected below come
  // from the container and not from the order of the locks.
  SwapFrameWithOverlays({second, first});
  // This frame's empty list is what the second completion pops. It adds no texture, yet the two
  // from the first frame are asked about again.
  SwapFrameWithOverlays({});
  gl().ClearCalls();
  renderer_->SwapBuffersComplete(gfx::GpuFenceHandle());
  renderer_->SwapBuffersComplete(gfx::GpuFenceHandle());
  const std::vector<Call> queries = gl().CallsNamed("ScheduleCALayerInUseQueryTALVENOR");
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[0].args, queries[1].args);
  // One count and two texture ids.
  ASSERT_EQ(queries[0].args.size(), 3u);
  EXPECT_LT(queries[0].args[1], queries[0].args[2]);
  // With no lock waiting and no frame swapped, a completion asks nothing.
  renderer_->DidReceiveTextureInUseResponses({{static_cast<uint32_t>(queries[0].args[1]), false},
                                              {static_cast<uint32_t>(queries[0].args[2]), false}});
  gl().ClearCalls();
  renderer_->SwapBuffersComplete(gfx::GpuFenceHandle());
  EXPECT_TRUE(gl().CallsNamed("ScheduleCALayerInUseQueryTALVENOR").empty());
  EXPECT_EQ(returned_.size(), 2u);
}

// Sends a lock on an unknown id along the whole path of fence, completion and presentation, none
// of which may return a resource.
TEST_F(GLRendererSwapTest, ALockThatCouldNotBeTakenIsReleasedQuietly) {
  MakeRenderer();
  const ResourceId unknown = ResourceId::FromUnsafeValue(999);
  SwapFrameWithOverlays({unknown});
  SwapFrameWithOverlays({});
  renderer_->SwapBuffersComplete(SignalledFence());
  renderer_->BuffersPresented();
  // What remains is the empty list of the second frame; the failed lock left with the first.
  EXPECT_EQ(renderer_->swapped_overlay_frames_for_testing(), 1u);
  EXPECT_TRUE(returned_.empty());
}

// Destroys the renderer while locks sit in two different places: resource 1 waits for an in-use
// answer and resource 2 is still in the list of swapped frames.
TEST_F(GLRendererSwapTest, DestructionReleasesEveryOverlayLock) {
  settings_.release_overlay_resources_after_gpu_query = true;
  MakeRenderer();
  SwapFrameWithOverlays({Import(1)});
  renderer_->SwapBuffersComplete(gfx::GpuFenceHandle());
  SwapFrameWithOverlays({Import(2)});
  EXPECT_TRUE(returned_.empty());
  renderer_.reset();
  EXPECT_TRUE(WentBack(1));
  EXPECT_TRUE(WentBack(2));
}

}  // namespace
}  // namespace loom
