/*
 * Tests the filtered pass copy and the accumulated opacities on small hand-built passes. The
 * helpers append states and quads to a pass, which owns them, so the pointers they return are good
 * while that pass lives. One test replaces a quad in the middle of a shared state; the other
 * builds a chain of passes and then adds competing drawers.
 */
#include "platform/frame/quads/transition_utils.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"

namespace loom {
namespace {

CompositorRenderPassId Id(uint64_t id) { return CompositorRenderPassId::FromUnsafeValue(id); }

std::unique_ptr<CompositorRenderPass> MakePass(uint64_t id) {
  auto pass = CompositorRenderPass::Create();
  // The damage differs from the output rect, so a copy that mixed the two up would fail the damage
  // check.
  pass->SetNew(Id(id), gfx::Rect(0, 0, 10, 10), gfx::Rect(0, 0, 5, 5), gfx::Transform());
  pass->shared_element_resource_id = SharedElementResourceId(7);
  return pass;
}

SharedQuadState* AddState(CompositorRenderPass& pass, float opacity) {
  SharedQuadState* state = pass.CreateAndAppendSharedQuadState();
  state->opacity = opacity;
  return state;
}

void AddPassQuad(CompositorRenderPass& pass, const SharedQuadState* state, uint64_t child) {
  pass.CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>()->SetNew(
      state, gfx::Rect(0, 0, 10, 10), gfx::Rect(0, 0, 10, 10), Id(child), ResourceId(),
      gfx::RectF(), gfx::Size(), gfx::Vector2dF(), gfx::PointF(), gfx::RectF(), false, 1.0f);
}

void AddSolidQuad(CompositorRenderPass& pass, const SharedQuadState* state) {
  pass.CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(
      state, gfx::Rect(0, 0, 10, 10), gfx::Rect(0, 0, 10, 10), SK_ColorRED, false);
}

TEST(TransitionUtilsTest, FilteredCopyKeepsEachQuadOnACopyOfItsOwnState) {
  auto source = MakePass(3);
  // Gives the source a request, so the check for an empty list on the copy proves that requests
  // are left behind.
  source->copy_requests.push_back(std::make_unique<CopyOutputRequest>(
      CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
      base::DoNothing()));
  // All three source quads share this state, which makes the middle replacement split what was one
  // run.
  const SharedQuadState* shared = AddState(*source, 0.5f);
  AddSolidQuad(*source, shared);
  AddPassQuad(*source, shared, 1);
  AddSolidQuad(*source, shared);

  // The pass quad is replaced by a solid quad on a state of the filter's own.
  auto filter = base::BindRepeating([](const DrawQuad& quad, CompositorRenderPass& copy) {
    if (quad.material != CompositorRenderPassDrawQuad::kMaterial) return false;
    // This leaves the filter's state last in the copy, so the third quad needs a second copy of
    // the 0.5 state.
    AddSolidQuad(copy, AddState(copy, 0.25f));
    return true;
  });
  std::unique_ptr<CompositorRenderPass> copy =
      TransitionUtils::CopyPassWithQuadFiltering(*source, filter);

  EXPECT_EQ(copy->id, Id(3));
  EXPECT_EQ(copy->damage_rect, gfx::Rect(0, 0, 5, 5));
  EXPECT_EQ(copy->shared_element_resource_id, SharedElementResourceId(7));
  EXPECT_TRUE(copy->copy_requests.empty());
  // Fatal on mismatch, because front() and back() below need a list that is not empty.
  ASSERT_EQ(copy->quad_list.size(), 3u);
  std::vector<float> opacities;
  for (const DrawQuad* quad : copy->quad_list) {
    EXPECT_EQ(quad->material, DrawQuad::Material::kSolidColor);
    opacities.push_back(quad->shared_quad_state->opacity);
  }
  // Without the check for a foreign last state, the third quad would land on the filter's state
  // and read 0.25.
  EXPECT_EQ(opacities, (std::vector<float>{0.5f, 0.25f, 0.5f}));
  // The outer quads shared one state in the source but have separate copies here, made before and
  // after the filter's own.
  EXPECT_NE(copy->quad_list.front()->shared_quad_state, copy->quad_list.back()->shared_quad_state);
}

TEST(TransitionUtilsTest, AccumulatedOpacityFollowsTheDrawingQuads) {
  // Pass 3 draws pass 2 at 0.4 and pass 2 draws pass 1 at 0.5, so pass 1 comes to 0.5 * 0.4 = 0.2.
  // Pass 3 is drawn by nothing, and 9 is not in the list; both give 1.
  std::vector<std::unique_ptr<CompositorRenderPass>> passes;
  passes.push_back(MakePass(1));
  passes.push_back(MakePass(2));
  AddPassQuad(*passes.back(), AddState(*passes.back(), 0.5f), 1);
  passes.push_back(MakePass(3));
  AddPassQuad(*passes.back(), AddState(*passes.back(), 0.4f), 2);

  EXPECT_FLOAT_EQ(TransitionUtils::ComputeAccumulatedOpacity(passes, Id(1)), 0.2f);
  EXPECT_FLOAT_EQ(TransitionUtils::ComputeAccumulatedOpacity(passes, Id(2)), 0.4f);
  EXPECT_FLOAT_EQ(TransitionUtils::ComputeAccumulatedOpacity(passes, Id(3)), 1.0f);
  EXPECT_FLOAT_EQ(TransitionUtils::ComputeAccumulatedOpacity(passes, Id(9)), 1.0f);

  // Only drawers after the pass count; the first of them wins.
  passes.insert(passes.begin(), MakePass(4));
  // The order is now 4, 1, 2, 3. Pass 4 draws pass 1 from in front of it, so its 0.1 must be
  // ignored.
  AddPassQuad(*passes.front(), AddState(*passes.front(), 0.1f), 1);
  // Pass 3 comes after pass 2, so its 0.9 is recorded first in the backward walk and then
  // overwritten by pass 2's 0.5. The result for pass 1 stays 0.2.
  AddPassQuad(*passes.back(), AddState(*passes.back(), 0.9f), 1);
  const TransitionUtils::AccumulatedOpacities opacities(passes);
  EXPECT_FLOAT_EQ(opacities.Of(Id(1)), 0.2f);
  EXPECT_FLOAT_EQ(opacities.Of(Id(3)), 1.0f);
  EXPECT_FLOAT_EQ(opacities.Of(Id(9)), 1.0f);
}

}  // namespace
}  // namespace loom
