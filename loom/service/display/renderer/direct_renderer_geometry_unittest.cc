/*
 * Checks the renderer's coordinate, scissor, size and rounded-corner arithmetic against numbers
 * worked out by hand. Some tests call a single method on a renderer set up by the fixture, others
 * draw whole frames and read the result from the fake output, the recorded scissor or the
 * histograms. The renderer is given pointers to the fixture's settings, output and log, so a test
 * can change these between steps. Drawing a frame takes two calls in order: the render pass
 * allocations are decided first, then the frame is drawn from the same pass list.
 */
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "loom/service/display/renderer/direct_renderer.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/base/test/task_environment.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/geometry/mask_filter_info.h"
#include "testing/display/fake_output_surface.h"
#include "testing/display/recording_direct_renderer.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

class DirectRendererGeometryTest : public testing::Test {
 protected:
  DirectRendererGeometryTest() { CreateRenderer(); }

  // Also called by a test that changes a setting and wants a renderer that starts with it; the new
  // renderer replaces the old one.
  void CreateRenderer() {
    renderer_ = std::make_unique<RecordingDirectRenderer>(&settings_, &debug_settings_, &output_,
                                                          &overlay_processor_, &log_);
    renderer_->set_can_partial_swap(true);
    renderer_->Initialize();
    renderer_->SetVisible(true);
  }

  // Draws a frame whose only pass, the root, fills the viewport and is damaged all over, so the
  // viewport size is the one thing that varies between calls.
  void DrawOnePass(const gfx::Size& viewport) {
    AggregatedRenderPassList passes;
    AddSolidQuad(AddRenderPass(&passes, 1, gfx::Rect(viewport), gfx::Rect(viewport)),
                 gfx::Rect(viewport));
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, viewport, gfx::DisplayColorSpaces(), {});
  }

  // Members are destroyed in reverse order, so renderer_ has to stay last: it is given pointers to
  // the ones above. For the same reason log_ comes before output_, which is built with its
  // address.
  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  std::vector<std::string> log_;
  FakeOutputSurface output_{&log_};
  OverlayProcessorStub overlay_processor_;
  std::unique_ptr<RecordingDirectRenderer> renderer_;
};

// The first case is the plain shift: (15, 25) less the draw origin (10, 20) is (5, 5). The others
// add the flip.
TEST_F(DirectRendererGeometryTest, DrawSpaceMovesToWindowSpace) {
  renderer_->InitializeViewport(renderer_->mutable_current_frame(), gfx::Rect(10, 20, 100, 100),
                                gfx::Rect(0, 0, 100, 100), gfx::Size(100, 100));
  EXPECT_EQ(renderer_->MoveFromDrawToWindowSpace(gfx::Rect(15, 25, 5, 5)), gfx::Rect(5, 5, 5, 5));

  renderer_->set_flipped_framebuffer(true);
  // The viewport is set up again after the flip is switched on, because the window offset and
  // projection are computed at that point and would otherwise be those of the unflipped target.
  renderer_->InitializeViewport(renderer_->mutable_current_frame(), gfx::Rect(0, 0, 100, 100),
                                gfx::Rect(0, 0, 100, 100), gfx::Size(100, 100));
  EXPECT_EQ(renderer_->MoveFromDrawToWindowSpace(gfx::Rect(0, 10, 20, 30)),
            gfx::Rect(0, 60, 20, 30));

  // A viewport away from the top edge shows the flip of the viewport itself: 100 - 10 - 20 = 70.
  renderer_->InitializeViewport(renderer_->mutable_current_frame(), gfx::Rect(0, 0, 50, 20),
                                gfx::Rect(0, 10, 50, 20), gfx::Size(100, 100));
  EXPECT_EQ(renderer_->current_window_space_viewport(), gfx::Rect(0, 70, 50, 20));
}

TEST_F(DirectRendererGeometryTest, ANonRootPassUsesItsWholeOutputWhenTheRootDamageGrewElsewhere) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(30, 30), gfx::Rect(5, 5));
  AggregatedRenderPass* root =
      AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(0, 0, 10, 10));
  DirectRenderer::DrawingFrame frame;
  frame.render_passes_in_draw_order = &passes;
  frame.root_render_pass = root;
  frame.device_viewport_size = gfx::Size(100, 100);

  // The root damage equals the root pass's own damage rect, so it is contained in it and the child
  // keeps its own 5 x 5 damage.
  frame.root_damage_rect = gfx::Rect(0, 0, 10, 10);
  renderer_->SetCurrentFrameForTesting(frame);
  EXPECT_EQ(renderer_->ComputeScissorRectForRenderPass(child), gfx::Rect(5, 5));

  // An overlay extended the root damage beyond the root pass's own.
  frame.root_damage_rect = gfx::Rect(0, 0, 50, 50);
  renderer_->SetCurrentFrameForTesting(frame);
  EXPECT_EQ(renderer_->ComputeScissorRectForRenderPass(child), gfx::Rect(30, 30));
}

// The blurred pass has no damage of its own, and the root is damaged only in a 5 x 5 spot beneath
// it. Any growth of the scissor therefore comes from the backdrop filter.
TEST_F(DirectRendererGeometryTest, RootScissorGrowsOverPassesWhoseBackdropFiltersMovePixels) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* blurred = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect());
  blurred->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(4));
  // Puts the 50 x 50 pass at (40, 40) in the root, around the damaged spot; the quad added to the
  // root below uses the same transform.
  blurred->transform_to_root_target.Translate(40, 40);
  AggregatedRenderPass* root =
      AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(45, 45, 5, 5));
  AddRenderPassQuad(root, gfx::Rect(50, 50), 1, {.transform = blurred->transform_to_root_target});
  AddSolidQuad(root, gfx::Rect(100, 100));

  settings_.partial_swap_enabled = true;
  CreateRenderer();
  // In place before the first draw, so that frame may be counted too. Being damaged all over, it
  // would fall into buckets 100, 100 and 0, apart from those checked below.
  base::HistogramTester histograms;
  DrawOnePass(gfx::Size(100, 100));  // Reshapes first, so that the next frame is partial.
  renderer_->DecideRenderPassAllocationsForFrame(passes);
  renderer_->DrawFrame(&passes, 1.0f, gfx::Size(100, 100), gfx::DisplayColorSpaces(), {});
  // The damage (45, 45, 5, 5) has grown to the blurred pass's whole output.
  EXPECT_EQ(renderer_->last_root_render_pass_scissor_rect(), gfx::Rect(40, 40, 50, 50));
  // Of 10000 viewport pixels the root damage is 25, or 0.25 percent, which truncates to 0. The
  // total is 2500, or 25 percent, and the extra 2475, which truncates to 24.
  histograms.ExpectBucketCount("Compositing.DirectRenderer.PartialSwap.RootDamage", 0, 1);
  histograms.ExpectBucketCount("Compositing.DirectRenderer.PartialSwap.TotalDamage", 25, 1);
  histograms.ExpectBucketCount("Compositing.DirectRenderer.PartialSwap.ExtraDamage", 24, 1);
}

// The cases cover a side just past a multiple, an empty pass that must stay empty, an exact
// multiple that must not grow, and rounding switched off.
TEST_F(DirectRendererGeometryTest, TextureSizesRoundUpToMultiplesOf64UnlessKeptExact) {
  struct Case {
    gfx::Size pass_size;
    bool keep_exact;
    gfx::Size expected;
  } cases[] = {
      {{65, 1}, false, {128, 64}},
      {{0, 0}, false, {0, 0}},
      {{64, 64}, false, {64, 64}},
      {{65, 1}, true, {65, 1}},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.pass_size.ToString());
    // Takes effect without a new renderer, since the renderer reads the setting through its
    // pointer on each call.
    settings_.keep_exact_texture_sizes = test_case.keep_exact;
    AggregatedRenderPassList passes;
    AggregatedRenderPass* pass =
        AddRenderPass(&passes, 1, gfx::Rect(test_case.pass_size), gfx::Rect());
    EXPECT_EQ(renderer_->CalculateTextureSizeForRenderPass(pass), test_case.expected);
  }
}

TEST_F(DirectRendererGeometryTest, OutputGrowsWithSlackAndShrinksOnceTheSizeHasBeenStable) {
  // The mock clock stands still unless a test moves it, so the draws that follow each other
  // directly happen at one instant. It has to exist before the first draw records a resize time.
  base::test::TaskEnvironment task_environment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  output_.mutable_capabilities().supports_surface_size_rounding = true;

  DrawOnePass(gfx::Size(100, 100));
  // Growing from nothing, 100 + 255 = 355 rounds up to 512.
  EXPECT_EQ(output_.last_reshape_size(), gfx::Size(512, 512));
  DrawOnePass(gfx::Size(300, 300));
  // 300 fits within 512 on both axes, so the output is kept.
  EXPECT_EQ(output_.last_reshape_size(), gfx::Size(512, 512));
  DrawOnePass(gfx::Size(600, 500));
  // Only the width has outgrown the output: 600 + 255 = 855 rounds up to 1024, while 500 still
  // fits in 512.
  EXPECT_EQ(output_.last_reshape_size(), gfx::Size(1024, 512));

  // The requested size changes here, which starts the wait for shrinking.
  DrawOnePass(gfx::Size(300, 300));
  task_environment.FastForwardBy(base::Milliseconds(500));
  // Half a second is too short to shrink. This draw repeats the size and so does not restart the
  // wait.
  DrawOnePass(gfx::Size(300, 300));
  EXPECT_EQ(output_.last_reshape_size(), gfx::Size(1024, 512));
  // Brings the time since the size changed to 1100 ms, past the delay of just under a second.
  task_environment.FastForwardBy(base::Milliseconds(600));
  DrawOnePass(gfx::Size(300, 300));
  EXPECT_EQ(output_.last_reshape_size(), gfx::Size(300, 300));
}

// The width plus 255 clamps to 2147483647, and rounding that up gives 2147483648, which saturates
// back to the int limit. The height goes the usual way: 10 + 255 = 265 becomes 512.
TEST_F(DirectRendererGeometryTest, AHugeRequestedOutputSizeRoundsWithoutOverflow) {
  output_.mutable_capabilities().supports_surface_size_rounding = true;
  EXPECT_EQ(renderer_->CalculateSizeForOutputSurface(gfx::Size(2147483600, 10)),
            gfx::Size(2147483647, 512));
}

// With radius 10 the curved boxes are 10 x 10 at each corner: quads at two opposite corners meet
// one and a quad in the middle does not. Bounds with radius 0 and empty bounds have no curve to
// apply.
TEST_F(DirectRendererGeometryTest, RoundedCornersApplyOnlyWhereAQuadMeetsACorner) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* pass = AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect());
  struct Case {
    gfx::RRectF bounds;
    gfx::Rect quad;
    bool expected;
  } cases[] = {
      {gfx::RRectF(gfx::RectF(0, 0, 100, 100), 10), gfx::Rect(0, 0, 5, 5), true},
      {gfx::RRectF(gfx::RectF(0, 0, 100, 100), 10), gfx::Rect(95, 95, 5, 5), true},
      {gfx::RRectF(gfx::RectF(0, 0, 100, 100), 10), gfx::Rect(40, 40, 10, 10), false},
      {gfx::RRectF(gfx::RectF(0, 0, 100, 100), 0), gfx::Rect(0, 0, 5, 5), false},
      {gfx::RRectF(), gfx::Rect(0, 0, 5, 5), false},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.quad.ToString());
    SolidColorDrawQuad* quad = AddSolidQuad(pass, test_case.quad);
    // The quad offers its shared state as const, so the cast is what lets the test set the mask on
    // it.
    const_cast<SharedQuadState*>(quad->shared_quad_state)->mask_filter_info =
        gfx::MaskFilterInfo(test_case.bounds);
    EXPECT_EQ(renderer_->ShouldApplyRoundedCorner(quad), test_case.expected);
  }
}

TEST_F(DirectRendererGeometryTest, QuadRectTransformMapsTheUnitQuadOntoTheRect) {
  gfx::Transform quad_transform;
  quad_transform.Translate(10, 0);
  gfx::Transform result;
  RecordingDirectRenderer::QuadRectTransform(&result, quad_transform, gfx::RectF(0, 0, 20, 40));
  // The corner (-0.5, -0.5) scales to (-10, -20), moves by the center (10, 20) to (0, 0), and the
  // quad's own transform takes it to (10, 0).
  EXPECT_EQ(result.MapRect(RecordingDirectRenderer::QuadVertexRect()), gfx::RectF(10, 0, 20, 40));
}

TEST_F(DirectRendererGeometryTest, QuadsOutsideTheScissorAreSkipped) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* pass = AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect());
  const SolidColorDrawQuad* clipped =
      AddSolidQuad(pass, gfx::Rect(0, 0, 50, 50), {.clip_rect = gfx::Rect(40, 40, 10, 10)});
  // The clip rect leaves (40, 40, 10, 10) of the quad. The first scissor covers it; the second
  // ends at 30, so it misses the clipped part although it overlaps the unclipped quad. An empty
  // scissor skips any quad.
  EXPECT_FALSE(renderer_->ShouldSkipQuad(*clipped, gfx::Rect(30, 30, 20, 20)));
  EXPECT_TRUE(renderer_->ShouldSkipQuad(*clipped, gfx::Rect(0, 0, 30, 30)));
  EXPECT_TRUE(renderer_->ShouldSkipQuad(*clipped, gfx::Rect()));
}

}  // namespace
}  // namespace loom
