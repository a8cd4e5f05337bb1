/*
 * Checks how long the resources of overlay layers stay locked, and how the renderer handles
 * delegated ink. EndFrame queues one record of locks per frame. SwapBuffersComplete then makes the
 * oldest record the committed one and lets go of the record before it, apart from fenced locks
 * that wait for BuffersPresented. After ReleaseUnused a resource is held only by those locks, so
 * WasReturned, asked by client id from 1 upwards in order of creation, tells whether a lock is
 * still alive.
 */
#include <fcntl.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/ink/delegated_ink_point_renderer_skia.h"
#include "platform/base/memory/scoped_fd.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/frame/settings/delegated_ink_features.h"
#include "platform/gfx/delegated_ink_metadata.h"
#include "platform/gfx/delegated_ink_point.h"
#include "platform/gpu/command_buffer_id.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/skia_renderer_test_fixture.h"

namespace loom {
namespace {

// An invalid `first` ends the renderer's walk over the layer's resources, so a valid `second`
// behind it is never locked.
DCLayerOverlay Layer(ResourceId first, ResourceId second = kInvalidResourceId) {
  DCLayerOverlay overlay;
  overlay.resources[0] = first;
  overlay.resources[1] = second;
  return overlay;
}

// A handle that is not null is enough here, because the renderer only tests, clones and attaches
// it; an open descriptor provides that.
gfx::GpuFenceHandle Fence() {
  return gfx::GpuFenceHandle(base::ScopedFD(open("/dev/null", O_RDONLY)));
}

class SkiaRendererOverlaysTest : public SkiaRendererTestBase {
 protected:
  SkiaRendererOverlaysTest() { CreateRenderer(); }

  // Ends a frame whose layers are `overlays`, as the renderer base would.
  void EndFrame(std::vector<DCLayerOverlay> overlays) {
    DirectRenderer::DrawingFrame frame;
    frame.overlay_list = std::move(overlays);
    // The frame has to be current before it is finished, since the overlay list is read from the
    // current frame.
    renderer_->SetCurrentFrameForTesting(frame);
    renderer_->FinishDrawingFrame();
  }
};

TEST_F(SkiaRendererOverlaysTest, LayersGetMailboxesAndTokensOfTheirResources) {
  gpu::SyncToken token(gpu::CommandBufferNamespace::kInProcess,
                       gpu::CommandBufferId::FromUnsafeValue(7), 3);
  token.SetVerifyFlush();
  const ResourceId a = AddResource({.overlay_candidate = true, .sync_token = token});
  const ResourceId b = AddResource({});
  // The second layer has its gap in slot 0, so the loop breaks before it reaches b, whose mailbox
  // stays zero and whose client gets it back.
  EndFrame({Layer(a), Layer(kInvalidResourceId, b)});
  ReleaseUnused();

  ASSERT_EQ(output_.overlay_calls().size(), 1u);
  const TestSkiaOutputSurface::OverlayCall& call = output_.overlay_calls()[0];
  ASSERT_EQ(call.overlays.size(), 2u);
  EXPECT_EQ(call.overlays[0].mailbox[0], MailboxOf(a));
  EXPECT_TRUE(call.overlays[0].mailbox[1].IsZero());
  EXPECT_TRUE(call.overlays[1].mailbox[0].IsZero());
  EXPECT_TRUE(call.overlays[1].mailbox[1].IsZero());
  // Only a contributes a token; b has none and is not locked either.
  EXPECT_EQ(call.sync_tokens, std::vector<gpu::SyncToken>{token});
  // A layer whose first resource is missing locks nothing.
  EXPECT_FALSE(WasReturned(1));
  EXPECT_TRUE(WasReturned(2));
}

TEST_F(SkiaRendererOverlaysTest, LocksLastUntilTheNextSwapCompletes) {
  const ResourceId a = AddResource({});
  EndFrame({Layer(a)});
  ReleaseUnused();
  // Moves a from the pending record to the committed one. Nothing was committed before, so nothing
  // is released.
  renderer_->SwapBuffersComplete(gfx::GpuFenceHandle());
  EXPECT_FALSE(WasReturned(1));  // on screen
  // A frame without layers still takes its place in the queue.
  EndFrame({});
  // The count stays at 1 because a frame without layers queues its empty record and returns before
  // calling the output surface.
  EXPECT_EQ(output_.overlay_calls().size(), 1u);
  EXPECT_FALSE(WasReturned(1));
  // Takes the empty record and drops the committed one that holds a. Without that record the call
  // would return early and a would stay locked.
  renderer_->SwapBuffersComplete(gfx::GpuFenceHandle());
  EXPECT_TRUE(WasReturned(1));
}

TEST_F(SkiaRendererOverlaysTest, ReleaseFenceHoldsFencedResourcesUntilPresentation) {
  for (bool with_fence : {false, true}) {
    returned_.clear();
    // Read before the resources are added: the first pass uses ids 1 and 2, the second 3 and 4.
    const uint32_t fenced_id = next_client_id_ + 1, plain_id = next_client_id_ + 2;
    const ResourceId fenced = AddResource({.read_lock_fence = true});
    const ResourceId plain = AddResource({});
    EndFrame({Layer(fenced, plain)});
    ReleaseUnused();
    renderer_->SwapBuffersComplete(gfx::GpuFenceHandle());
    // Removes the empty record left by the first swap, so the later presentation meets the record
    // of the second swap.
    renderer_->BuffersPresented();
    EndFrame({});
    // With a fence, the lock that has a read lock fence moves to the kept record and the plain one
    // is dropped at once. With a null handle nothing is kept and both go together.
    renderer_->SwapBuffersComplete(with_fence ? Fence() : gfx::GpuFenceHandle());
    EXPECT_TRUE(WasReturned(plain_id)) << with_fence;
    EXPECT_EQ(WasReturned(fenced_id), !with_fence);
    renderer_->BuffersPresented();
    EXPECT_TRUE(WasReturned(fenced_id));
    for (const ReturnedResource& resource : returned_) {
      // The release fence is set on every committed lock before they are sorted, so the plain
      // resource carries it back too.
      EXPECT_EQ(resource.release_fence.is_null(), !with_fence);
    }
  }
}

TEST_F(SkiaRendererOverlaysTest, SkippedSwapReleasesItsFrameAtOnce) {
  const ResourceId first = AddResource({});
  const ResourceId second = AddResource({});
  EndFrame({Layer(first)});
  EndFrame({Layer(second)});
  ReleaseUnused();
  // Two records are pending here. The skip is expected to drop the newer one, leaving the first
  // frame's record for the swap that completes next.
  renderer_->SwapBuffersSkipped();
  EXPECT_TRUE(WasReturned(2));
  EXPECT_FALSE(WasReturned(1));
  renderer_->SwapBuffersComplete(gfx::GpuFenceHandle());
  EXPECT_FALSE(WasReturned(1));  // committed by the swap of its frame
}

// Feedback without a swap, and a swap acknowledgement with no frame waiting, change no lock.
TEST_F(SkiaRendererOverlaysTest, UnmatchedFeedbackAndAcknowledgementChangeNothing) {
  renderer_->BuffersPresented();
  // With no pending record this returns before adding a kept one, even though the fence is valid.
  renderer_->SwapBuffersComplete(Fence());
  renderer_->SwapBuffersSkipped();

  const ResourceId a = AddResource({.read_lock_fence = true});
  EndFrame({Layer(a)});
  ReleaseUnused();
  renderer_->SwapBuffersComplete(gfx::GpuFenceHandle());
  renderer_->BuffersPresented();
  renderer_->BuffersPresented();
  // No frame is pending, so a stays committed. Were the fence applied anyway, a would move to a
  // kept record and the next presentation would release it while it is still shown.
  renderer_->SwapBuffersComplete(Fence());
  renderer_->SwapBuffersComplete(gfx::GpuFenceHandle());
  renderer_->BuffersPresented();
  EXPECT_FALSE(WasReturned(1));

  // The next frame's swap still releases it as usual.
  EndFrame({});
  renderer_->SwapBuffersComplete(gfx::GpuFenceHandle());
  EXPECT_TRUE(WasReturned(1));
}

TEST_F(SkiaRendererOverlaysTest, InkRendererIsCreatedOnlyWhenAllowed) {
  EXPECT_EQ(renderer_->GetDelegatedInkPointRenderer(/*create_if_necessary=*/false), nullptr);
  // Asking again shows that the first refusal did not create a handler on the side.
  EXPECT_EQ(renderer_->GetDelegatedInkPointRenderer(false), nullptr);
  EXPECT_NE(renderer_->GetDelegatedInkPointRenderer(true), nullptr);
  EXPECT_NE(renderer_->GetDelegatedInkPointRenderer(false), nullptr);
}

// The point (4, 4) and the null time equal those of the first point stored in the trail test
// below, where i is 0.
std::unique_ptr<gfx::DelegatedInkMetadata> InkMetadata() {
  return std::make_unique<gfx::DelegatedInkMetadata>(
      gfx::PointF(4, 4), 6, SK_ColorRED, base::TimeTicks(), gfx::RectF(0, 0, 40, 40),
      base::TimeTicks() + base::Milliseconds(5), false);
}

TEST_F(SkiaRendererOverlaysTest, PlatformInkMetadataTravelsWithTheSwap) {
  base::test::ScopedFeatureList features;
  features.InitAndEnableFeature(features::kUsePlatformDelegatedInk);
  // Must be set before the metadata, because the ink handler is built on first use and is given
  // this capability then.
  output_.mutable_capabilities().supports_delegated_ink = true;
  renderer_->SetDelegatedInkMetadata(InkMetadata());
  // The handler exists by now, so null means that it has no Skia ink renderer, not that creation
  // was refused.
  EXPECT_EQ(renderer_->GetDelegatedInkPointRenderer(false), nullptr);
  renderer_->SwapBuffers({});
  ASSERT_EQ(output_.swapped_frames().size(), 1u);
  ASSERT_NE(output_.swapped_frames()[0].delegated_ink_metadata, nullptr);
  EXPECT_EQ(output_.swapped_frames()[0].delegated_ink_metadata->point(), gfx::PointF(4, 4));
}

TEST_F(SkiaRendererOverlaysTest, InkTrailLiesAboveTheRootContent) {
  auto ink = std::make_unique<DelegatedInkPointRendererSkia>();
  // Points at (4, 4), (16, 16) and (28, 28), 1 ms apart, so the trail follows the diagonal.
  for (int i = 0; i < 3; ++i) {
    ink->StoreDelegatedInkPoint(gfx::DelegatedInkPoint(
        gfx::PointF(4 + i * 12, 4 + i * 12), base::TimeTicks() + base::Milliseconds(i), 1));
  }
  ink->SetDelegatedInkMetadata(InkMetadata());
  renderer_->SetDelegatedInkPointRendererSkiaForTest(std::move(ink));

  SkBitmap bitmap;
  ASSERT_TRUE(bitmap.tryAllocN32Pixels(40, 40));
  SkCanvas canvas(bitmap);
  output_.set_root_canvas(&canvas);
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(40, 40), gfx::Rect(40, 40));
  AddSolidQuad(root, gfx::Rect(40, 40), {}, SK_ColorWHITE);
  Draw(&passes, gfx::Size(40, 40));
  // White covers the whole root, so red at (8, 8) on the diagonal appears only if the trail is
  // drawn after the quads. The point (30, 5) lies far off the diagonal and stays white.
  EXPECT_EQ(bitmap.getColor(8, 8), SK_ColorRED);
  EXPECT_EQ(bitmap.getColor(30, 5), SK_ColorWHITE);
}

#if DCHECK_IS_ON()
using SkiaRendererSequenceDeathTest = SkiaRendererOverlaysTest;

// The thread-safe style runs the test program anew for each death check, which suits statements
// that start threads. Both methods check the sequence before they touch a queue, and the check
// exists only in builds with DCHECKs, hence the condition around the test.
TEST_F(SkiaRendererSequenceDeathTest, CallsFromAnotherThreadFail) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(std::thread([&] { renderer_->SwapBuffersComplete({}); }).join(),
               "used off its sequence");
  EXPECT_DEATH(std::thread([&] { renderer_->BuffersPresented(); }).join(),
               "used off its sequence");
}
#endif

}  // namespace
}  // namespace loom
