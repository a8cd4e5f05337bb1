/*
 * Sends transition directives to a sink inside frame metadata and checks when the client is told
 * they are finished. A save directive finishes once the copies it asks for are served, which
 * DrawCopies() does in the display's place. An animate directive builds on that saved picture and
 * finishes after enough begin-frame ticks. Directives with no saved picture to work on are
 * acknowledged without either step.
 */
#include <memory>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support_test_base.h"
#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"
#include "platform/skia/sk_image_info.h"

namespace loom::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Directive = CompositorFrameTransitionDirective;

class CompositorFrameSinkSupportTransitionsTest : public CompositorFrameSinkSupportTest {
 protected:
  CompositorFrame FrameWith(Directive directive) {
    CompositorFrame frame = MakeFrame();
    frame.metadata.transition_directives.push_back(std::move(directive));
    return frame;
  }

  // Serves the copies the surface's shown frame asks for, as a display would when drawing it.
  void DrawCopies(Surface* surface) {
    Surface::CopyRequestsMap requests;
    surface->TakeCopyOutputRequests(&requests);
    for (auto& [pass_id, request] : requests) {
      SkBitmap bitmap;
      // A failed ASSERT leaves only this helper, not the calling test, which would go on and fail
      // at its own checks.
      ASSERT_TRUE(bitmap.tryAllocPixels(SkImageInfo::MakeN32Premul(kSize.width(), kSize.height())));
      request->SendResult(std::make_unique<CopyOutputSkBitmapResult>(
          gfx::Rect(kSize), std::move(bitmap), gfx::ColorSpace::CreateSRGB()));
    }
    // The loop is run so that work posted by the results is done before the caller checks
    // anything.
    task_environment_.RunUntilIdle();
  }
};

TEST_F(CompositorFrameSinkSupportTransitionsTest, ClientRunsATransitionEndToEnd) {
  // Without a source the sink would get no begin frames, and the animation would never advance.
  support_->SetBeginFrameSource(&source_);
  const LocalSurfaceId id = Id(1, 1);
  const Directive::TransitionConfig config(base::Milliseconds(100), base::TimeDelta());
  ASSERT_EQ(Submit(id, FrameWith(Directive(1, Directive::Type::kSave, false,
                                           Directive::Effect::kFade, config))),
            SubmitResult::kAccepted);
  Surface* surface = SurfaceFor(id);
  EXPECT_THAT(client_.finished_directives(), IsEmpty());
  DrawCopies(surface);
  EXPECT_THAT(client_.finished_directives(), ElementsAre(1u));

  TickAfter();
  ASSERT_EQ(Submit(id, FrameWith(Directive(2, Directive::Type::kAnimate))),
            SubmitResult::kAccepted);
  EXPECT_TRUE(surface->HasInterpolatedFrame());
  // The frame shown lends the saved picture under a reserved id.
  EXPECT_GE(surface->GetActiveOrInterpolatedFrame().resource_list.back().id,
            kReservedResourceIdRangeStart);

  // The sink asks for begin frames while the animation runs, and ends it.
  for (int i = 0; i < 20 && client_.finished_directives().size() < 2; ++i) TickAfter();
  EXPECT_THAT(client_.finished_directives(), ElementsAre(1u, 2u));
  // After one further tick the surface is back to the client's own frame and the animation manager
  // wants no more begin frames.
  TickAfter();
  EXPECT_FALSE(surface->HasInterpolatedFrame());
  EXPECT_FALSE(support_->GetSurfaceAnimationManagerForTesting()->NeedsBeginFrame());
}

TEST_F(CompositorFrameSinkSupportTransitionsTest, RefusedDirectivesAreAcknowledgedAtOnce) {
  const LocalSurfaceId id = Id(1, 1);
  // Nothing was saved before, so neither the release nor the animation has anything to act on. No
  // copies are drawn and no ticks are sent, yet both ids come back.
  ASSERT_EQ(Submit(id, FrameWith(Directive(3, Directive::Type::kRelease))),
            SubmitResult::kAccepted);
  ASSERT_EQ(Submit(id, FrameWith(Directive(4, Directive::Type::kAnimate))),
            SubmitResult::kAccepted);
  EXPECT_THAT(client_.finished_directives(), ElementsAre(3u, 4u));
}

}  // namespace
}  // namespace loom::test
