/*
 * Runs the annotator on small frames and checks what it left in the root pass: the border quad in
 * front, its shared quad state and the widened damage. The frame already holds one quad, so that
 * insertion in front can be told from appending.
 */
#include "loom/service/display/damage/damage_outline_annotator.h"

#include <memory>

#include "gtest/gtest.h"
#include "loom/service/display/aggregation/aggregated_frame.h"
#include "platform/frame/quads/debug_border_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"

namespace loom {
namespace {

// A frame whose root pass has `damage` and one quad of its own.
AggregatedFrame MakeFrame(const gfx::Rect& damage) {
  AggregatedFrame frame;
  auto pass = std::make_unique<AggregatedRenderPass>();
  pass->SetNew(AggregatedRenderPassId::FromUnsafeValue(1), gfx::Rect(100, 100), damage,
               gfx::Transform());
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  auto* quad = pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
  quad->SetNew(state, gfx::Rect(50, 50), gfx::Rect(50, 50), SK_ColorWHITE, false);
  frame.render_passes.push_back(std::move(pass));
  return frame;
}

TEST(DamageOutlineAnnotatorTest, OutlinesTheRootDamageAndDamagesTheWholePass) {
  struct Case {
    gfx::Rect damage;
  };
  // An empty damage still gets its (empty) outline.
  const Case kCases[] = {{gfx::Rect(10, 20, 30, 40)}, {gfx::Rect()}};
  // One annotator serves both cases, so a request left over from the first would show up as a
  // third quad in the second.
  DamageOutlineAnnotator annotator;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.damage.ToString());
    AggregatedFrame frame = MakeFrame(c.damage);
    annotator.Annotate(&frame);

    const AggregatedRenderPass& pass = *frame.render_passes.back();
    ASSERT_EQ(pass.quad_list.size(), 2u);
    // The frame's own quad has been pushed back from index 0 by the outline.
    EXPECT_EQ(pass.quad_list.ElementAt(1)->material, DrawQuad::Material::kSolidColor);
    const DebugBorderDrawQuad* outline =
        DebugBorderDrawQuad::MaterialCast(pass.quad_list.ElementAt(0));
    ASSERT_TRUE(outline);
    // The outline is kept in its own space: for (10, 20, 30, 40) the rect is (0, 0, 30, 40), and
    // the translation checked below brings it back to the damage.
    const gfx::Rect local(c.damage.size());
    EXPECT_EQ(outline->rect, local);
    EXPECT_EQ(outline->visible_rect, local);
    EXPECT_EQ(outline->color, 0x80FF0000u);
    EXPECT_EQ(outline->width, 4);

    ASSERT_EQ(pass.shared_quad_state_list.size(), 2u);
    const SharedQuadState* state = outline->shared_quad_state;
    // States are appended while outlines go in front, so the front quad uses the last state.
    EXPECT_EQ(state, pass.shared_quad_state_list.ElementAt(1));
    EXPECT_EQ(state->quad_to_target_transform,
              gfx::Transform::MakeTranslation(c.damage.x(), c.damage.y()));
    EXPECT_EQ(state->quad_layer_rect, c.damage);
    EXPECT_EQ(state->visible_quad_layer_rect, c.damage);
    EXPECT_EQ(state->clip_rect, c.damage);
    EXPECT_FALSE(state->are_contents_opaque);
    EXPECT_EQ(state->opacity, 1.f);
    EXPECT_EQ(state->blend_mode, SkBlendMode::kSrcOver);
    EXPECT_EQ(state->sorting_context_id, 0);

    EXPECT_EQ(pass.damage_rect, gfx::Rect(100, 100));
  }
}

}  // namespace
}  // namespace loom
