/*
 * Draws one scene twice through surface aggregation and the software renderer, with the child
 * surface's quad first allowed to merge into the root pass and then not, and compares the two
 * bitmaps pixel by pixel. DrawChildContent submits the child's frame, then the root's, aggregates
 * from the root and notes how many passes came out. The test checks those counts to prove that the
 * two draws really took different paths.
 */
#include <memory>
#include <utility>

#include "gtest/gtest.h"
#include "loom/service/display/aggregation/surface_aggregator_test_base.h"
#include "platform/frame/settings/renderer_settings.h"
#include "testing/display/software_renderer_rig.h"

namespace loom::test {
namespace {

constexpr int kSize = 48;

class SoftwareRendererMergeTest : public SurfaceAggregatorTestBase {
 protected:
  // The child surface's content: a translucent red square over an opaque blue one.
  static void AddChildContent(CompositorRenderPass* pass) {
    // The quad appended first is the frontmost, so the half-transparent red blends over the blue
    // where they overlap, from (10, 10) to (16, 16).
    SharedQuadState* translucent = AddState(pass, gfx::Rect(4, 4, 12, 12));
    translucent->opacity = 0.5f;
    AddSolidQuad(pass, gfx::Rect(4, 4, 12, 12), SK_ColorRED);
    AddState(pass, gfx::Rect(24, 24));
    AddSolidQuad(pass, gfx::Rect(10, 10, 14, 14), SK_ColorBLUE);
  }

  // Aggregates a root surface showing a child surface, whose root pass the aggregator merges
  // into the root's pass or draws through a pass of its own, and draws the result in software.
  SkBitmap DrawChildContent(uint32_t parent, bool allow_merge) {
    const gfx::Vector2d offset(8, 12);
    const SurfaceId child_id = MakeId(kChildSink, parent);
    Surface* child = CreateSurface(child_client_, child_id, gfx::Size(24, 24));
    CompositorFrame child_frame = MakeFrame();
    AddChildContent(AddPass(child_frame, 1, gfx::Rect(24, 24), gfx::Rect(24, 24)));
    Submit(child, std::move(child_frame));

    const SurfaceId root_id = MakeId(kRootSink, parent);
    Surface* root = CreateSurface(root_client_, root_id, gfx::Size(kSize, kSize));
    CompositorFrame root_frame = MakeFrame();
    CompositorRenderPass* root_pass =
        AddPass(root_frame, 1, gfx::Rect(kSize, kSize), gfx::Rect(kSize, kSize));
    SharedQuadState* shown = AddState(root_pass, gfx::Rect(24, 24),
                                      gfx::Transform::MakeTranslation(offset.x(), offset.y()));
    auto* surface_quad = root_pass->CreateAndAppendDrawQuad<SurfaceDrawQuad>();
    surface_quad->SetAll(shown, gfx::Rect(24, 24), gfx::Rect(24, 24), false, SurfaceRange(child_id),
                         SK_ColorWHITE, false, false, allow_merge);
    AddState(root_pass, gfx::Rect(kSize, kSize));
    AddSolidQuad(root_pass, gfx::Rect(kSize, kSize), SK_ColorGREEN);
    Submit(root, std::move(root_frame));

    AggregatedFrame frame = Aggregate(root_id);
    pass_counts_.push_back(frame.render_passes.size());

    RendererSettings settings;
    settings.disable_render_pass_bypassing = true;
    SoftwareRendererRig rig(settings);
    return rig.Draw(&frame.render_passes, gfx::Size(kSize, kSize));
  }

  // One entry per DrawChildContent call, in call order.
  std::vector<size_t> pass_counts_;
};

TEST_F(SoftwareRendererMergeTest, MergedAndSeparateSurfacePassesDrawTheSamePixels) {
  const SkBitmap merged = DrawChildContent(1, /*allow_merge=*/true);
  const SkBitmap separate = DrawChildContent(2, /*allow_merge=*/false);
  // Merged, the root's pass is alone; separate, the child's pass comes with it. Without this
  // check, two draws along the same path would also compare equal.
  ASSERT_EQ(pass_counts_, (std::vector<size_t>{1, 2}));
  ASSERT_FALSE(merged.drawsNothing());
  ASSERT_FALSE(separate.drawsNothing());
  int differences = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (merged.getColor(x, y) != separate.getColor(x, y)) ++differences;
    }
  }
  EXPECT_EQ(differences, 0);
  // The child sits at (8, 12), so window (28, 32) is its pixel (20, 20): blue, beyond the red that
  // ends at 16.
  EXPECT_EQ(merged.getColor(28, 32), SK_ColorBLUE);
  EXPECT_EQ(merged.getColor(2, 2), SK_ColorGREEN);
}

}  // namespace
}  // namespace loom::test
