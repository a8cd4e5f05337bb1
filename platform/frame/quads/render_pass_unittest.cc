/*
 * Tests shared quad states and the two kinds of render pass: default values, copying within and
 * between passes, replacing a quad, and tracing. Most tests build a pass with AppendState and
 * AppendSolid, using opacities and colours as labels to tell states and quads apart. What they
 * check above all is which state a quad points at after an operation, since a copy that still
 * pointed into its source pass would show the right values until that pass was gone.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "platform/base/callback_helpers.h"
#include "platform/base/trace_event/traced_value.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"

namespace loom {
namespace {

const gfx::Rect kRect(0, 0, 20, 20);

// Tests pass a different opacity for each state they need to recognise later.
SharedQuadState* AppendState(RenderPassInternal& pass, float opacity) {
  SharedQuadState* state = pass.CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), kRect, kRect, gfx::MaskFilterInfo(), std::nullopt, true, opacity,
                SkBlendMode::kSrcOver, 0);
  return state;
}

// A template because quads are created through the concrete pass type, not through
// RenderPassInternal. The quad takes the state it is given, which need not be the last one
// appended.
template <typename Pass>
SolidColorDrawQuad* AppendSolid(Pass& pass, const SharedQuadState* state, SkColor color) {
  auto* quad = pass.template CreateAndAppendDrawQuad<SolidColorDrawQuad>();
  quad->SetNew(state, kRect, kRect, color, false);
  return quad;
}

// Nothing here waits for a result, so the callback does nothing; only the presence of the request
// counts.
std::unique_ptr<CopyOutputRequest> NewRequest() {
  return std::make_unique<CopyOutputRequest>(CopyOutputRequest::ResultFormat::RGBA,
                                             CopyOutputRequest::ResultDestination::kSystemMemory,
                                             base::DoNothing());
}

// A state is built where others lived before it, and not zeroed first: every member starts
// from its own initialiser, whatever the room held.
TEST(SharedQuadStateTest, AStateBuiltInUsedRoomStartsAtItsDefaults) {
  // Raw bytes have no alignment of their own beyond 1, and placement new needs storage aligned for
  // the type.
  alignas(SharedQuadState) std::byte used[sizeof(SharedQuadState)];
  // A member without an initialiser would keep this pattern and differ from the state built in
  // zeroed room below.
  std::memset(used, 0xAB, sizeof(used));
  auto* state = new (used) SharedQuadState();
  alignas(SharedQuadState) std::byte zeroed[sizeof(SharedQuadState)] = {};
  auto* expected = new (zeroed) SharedQuadState();
  EXPECT_EQ(*state, *expected);
  EXPECT_TRUE(state->quad_to_target_transform.IsIdentity());
  EXPECT_EQ(state->opacity, 1.f);
  EXPECT_FALSE(state->clip_rect);
  EXPECT_FALSE(state->overlay_damage_index);
  // Objects made by placement new are not destroyed with the byte arrays, so their destructors are
  // called by hand.
  state->~SharedQuadState();
  expected->~SharedQuadState();
}

TEST(CompositorRenderPassTest, DeepCopyRemapsSharedQuadStates) {
  auto pass = CompositorRenderPass::Create();
  pass->SetNew(CompositorRenderPassId::FromUnsafeValue(5), kRect, gfx::Rect(1, 1, 2, 2),
               gfx::Transform());
  pass->subtree_capture_id = SubtreeCaptureId(3);
  pass->shared_element_resource_id = SharedElementResourceId(4);
  // Requests are held by unique_ptr and cannot be duplicated; the checks below expect this one to
  // stay with the original pass.
  pass->copy_requests.push_back(NewRequest());
  SharedQuadState* first = AppendState(*pass, 0.1f);
  SharedQuadState* second = AppendState(*pass, 0.2f);
  SharedQuadState* third = AppendState(*pass, 0.3f);
  // The second state is used after the third, and the first twice.
  AppendSolid(*pass, first, 0xFF000001);
  AppendSolid(*pass, first, 0xFF000002);
  AppendSolid(*pass, third, 0xFF000003);
  // Going from the third state back to the second makes the search in CopyQuadsAndStatesFrom wrap
  // around the end of the list.
  AppendSolid(*pass, second, 0xFF000004);

  const auto copy = pass->DeepCopy();

  EXPECT_EQ(copy->id, pass->id);
  EXPECT_EQ(copy->damage_rect, pass->damage_rect);
  EXPECT_EQ(copy->subtree_capture_id, pass->subtree_capture_id);
  EXPECT_EQ(copy->shared_element_resource_id, pass->shared_element_resource_id);
  EXPECT_TRUE(copy->copy_requests.empty());
  EXPECT_EQ(pass->copy_requests.size(), 1u);

  ASSERT_EQ(copy->shared_quad_state_list.size(), 3u);
  ASSERT_EQ(copy->quad_list.size(), 4u);
  // In the order of the quads, not of the states: the third quad uses the third state, at 0.3, and
  // the fourth uses the second, at 0.2.
  const float expected_opacity[] = {0.1f, 0.1f, 0.3f, 0.2f};
  for (size_t i = 0; i < 4; ++i) {
    const auto* quad = SolidColorDrawQuad::MaterialCast(copy->quad_list.ElementAt(i));
    // The colours were numbered from 1 in order of appending, so this also proves that the copy
    // keeps the order of the quads.
    EXPECT_EQ(quad->color, 0xFF000001 + i);
    EXPECT_EQ(quad->shared_quad_state->opacity, expected_opacity[i]);
    // Equal opacity is not enough: the pointer has to lead to another state than the original
    // quad's.
    EXPECT_NE(quad->shared_quad_state, pass->quad_list.ElementAt(i)->shared_quad_state);
  }
  // The new pass had no states before, so the copies sit at the same positions as in the source.
  EXPECT_EQ(copy->quad_list.ElementAt(0)->shared_quad_state,
            copy->shared_quad_state_list.ElementAt(0));
  EXPECT_EQ(copy->quad_list.ElementAt(3)->shared_quad_state,
            copy->shared_quad_state_list.ElementAt(1));
}

TEST(AggregatedRenderPassTest, CopiesQuadsAcrossPassesOntoTheLastState) {
  auto source = CompositorRenderPass::Create();
  const SharedQuadState* source_state = AppendState(*source, 0.5f);
  AppendSolid(*source, source_state, SK_ColorBLACK);
  auto* pass_quad = source->CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>();
  pass_quad->SetNew(source_state, kRect, gfx::Rect(1, 1, 5, 5),
                    CompositorRenderPassId::FromUnsafeValue(9), ResourceId::FromUnsafeValue(6),
                    gfx::RectF(0, 0, 1, 1), gfx::Size(4, 4), gfx::Vector2dF(1, 1), gfx::PointF(),
                    gfx::RectF(0, 0, 20, 20), true, 0.5f);

  AggregatedRenderPass dest(2, 3);
  // The last state of `dest` while the next two quads are copied, so both must attach to it and
  // not to the source's state with opacity 0.5.
  const SharedQuadState* dest_state = AppendState(dest, 0.25f);
  const DrawQuad* solid = dest.CopyFromAndAppendDrawQuad(source->quad_list.front());
  // The two passes use different id types, so the quad is rebuilt as the aggregated kind with the
  // id given here; the remaining fields come from the source quad.
  const AggregatedRenderPassDrawQuad* aggregated = dest.CopyFromAndAppendRenderPassDrawQuad(
      pass_quad, AggregatedRenderPassId::FromUnsafeValue(42));
  // With a newer state in place, a second copy of the same source quad must attach to that one,
  // while the earlier copies stay where they are.
  const SharedQuadState* later_state = AppendState(dest, 0.75f);
  const DrawQuad* again = dest.CopyFromAndAppendDrawQuad(source->quad_list.front());

  EXPECT_EQ(solid->shared_quad_state, dest_state);
  EXPECT_EQ(SolidColorDrawQuad::MaterialCast(solid)->color, SK_ColorBLACK);
  EXPECT_EQ(again->shared_quad_state, later_state);

  EXPECT_EQ(aggregated->material, DrawQuad::Material::kAggregatedRenderPass);
  EXPECT_EQ(aggregated->shared_quad_state, dest_state);
  EXPECT_EQ(aggregated->render_pass_id, AggregatedRenderPassId::FromUnsafeValue(42));
  EXPECT_EQ(aggregated->visible_rect, pass_quad->visible_rect);
  EXPECT_EQ(aggregated->mask_resource_id(), pass_quad->mask_resource_id());
  // The mask id 6 is carried over, so it must be counted as a resource as well.
  EXPECT_EQ(aggregated->resources.count, 1u);
  EXPECT_EQ(aggregated->mask_texture_size, gfx::Size(4, 4));
  EXPECT_TRUE(aggregated->force_anti_aliasing_off);
  EXPECT_EQ(aggregated->backdrop_filter_quality, 0.5f);

  // A quad that is already of the aggregated kind can be copied the same way: id 43 replaces 42,
  // and the state is the last one again.
  const AggregatedRenderPassDrawQuad* twice = dest.CopyFromAndAppendRenderPassDrawQuad(
      aggregated, AggregatedRenderPassId::FromUnsafeValue(43));
  EXPECT_EQ(twice->render_pass_id, AggregatedRenderPassId::FromUnsafeValue(43));
  EXPECT_EQ(twice->shared_quad_state, later_state);
  EXPECT_EQ(dest.quad_list.size(), 4u);
}

TEST(AggregatedRenderPassTest, CopyKeepsPropertiesOnly) {
  AggregatedRenderPass pass;
  // The flags and bounds differ from their defaults, for example has_transparent_background is
  // false, so a property that was not copied would show.
  pass.SetAll(AggregatedRenderPassId::FromUnsafeValue(1), kRect, gfx::Rect(2, 2, 2, 2),
              gfx::Transform(), cc::FilterOperations(), cc::FilterOperations(),
              gfx::RRectF(gfx::RectF(0, 0, 5, 5), 1.0f), gfx::ContentColorUsage::kHDR, false, true,
              true, true);
  pass.is_color_conversion_pass = true;
  pass.copy_requests.push_back(NewRequest());
  // Gives the pass one state and one quad; without them the checks for empty lists would prove
  // nothing.
  AppendSolid(pass, AppendState(pass, 1.0f), SK_ColorBLACK);

  const auto copy = pass.Copy(AggregatedRenderPassId::FromUnsafeValue(2));
  EXPECT_EQ(copy->id, AggregatedRenderPassId::FromUnsafeValue(2));
  EXPECT_EQ(copy->damage_rect, pass.damage_rect);
  EXPECT_EQ(copy->backdrop_filter_bounds, pass.backdrop_filter_bounds);
  EXPECT_EQ(copy->content_color_usage, gfx::ContentColorUsage::kHDR);
  EXPECT_FALSE(copy->has_transparent_background);
  EXPECT_TRUE(copy->cache_render_pass);
  EXPECT_TRUE(copy->is_color_conversion_pass);
  EXPECT_TRUE(copy->quad_list.empty());
  EXPECT_TRUE(copy->shared_quad_state_list.empty());
  EXPECT_TRUE(copy->copy_requests.empty());

  // DeepCopy, unlike Copy, keeps the id and brings the quads along.
  const auto deep = pass.DeepCopy();
  EXPECT_EQ(deep->id, pass.id);
  EXPECT_EQ(deep->quad_list.size(), 1u);
}

TEST(AggregatedRenderPassTest, ReplaceExistingQuadWithSolidColor) {
  // Each case gives the state's opacity flag and blend mode, the replacement's colour and blend
  // mode, and whether the replacement may go on using the old state.
  struct Case {
    bool state_opaque;
    SkBlendMode state_blend_mode;
    SkColor color;
    SkBlendMode blend_mode;
    bool keeps_state;
  } cases[] = {
      // A transparent hole in a state that claimed opaque contents gets a state that doesn't.
      {true, SkBlendMode::kSrcOver, SK_ColorTRANSPARENT, SkBlendMode::kSrcOver, false},
      {false, SkBlendMode::kSrcOver, SK_ColorTRANSPARENT, SkBlendMode::kSrcOver, true},
      {true, SkBlendMode::kSrcOver, SK_ColorBLACK, SkBlendMode::kSrcOver, true},
      // Another blend mode needs a state of its own.
      {false, SkBlendMode::kSrcOver, SK_ColorBLACK, SkBlendMode::kDstOut, false},
  };
  for (const Case& c : cases) {
    // A fresh pass for each case, since a replacement changes the quads and may add a state.
    AggregatedRenderPass pass;
    SharedQuadState* state = AppendState(pass, 0.5f);
    state->are_contents_opaque = c.state_opaque;
    state->blend_mode = c.state_blend_mode;
    AppendSolid(pass, state, 0xFF00FF00);
    auto* texture = pass.CreateAndAppendDrawQuad<TextureDrawQuad>();
    const float opacity[4] = {1, 1, 1, 1};
    // The visible rect differs from the rect, so swapping the two in the replacement would be
    // noticed.
    texture->SetNew(state, kRect, gfx::Rect(1, 2, 3, 4), true, ResourceId::FromUnsafeValue(1), true,
                    {}, {1, 1}, SK_ColorTRANSPARENT, opacity, false, false, false,
                    gfx::ProtectedVideoType::kClear);
    // The quads on both sides share the state of the one replaced, so changing that state in place
    // would change them too.
    AppendSolid(pass, state, 0xFF0000FF);

    const SolidColorDrawQuad* hole =
        pass.ReplaceExistingQuadWithSolidColor(pass.quad_list.IteratorAt(1), c.color, c.blend_mode);

    ASSERT_EQ(pass.quad_list.size(), 3u);
    EXPECT_EQ(pass.quad_list.ElementAt(1), hole);
    EXPECT_EQ(hole->material, DrawQuad::Material::kSolidColor);
    EXPECT_EQ(hole->rect, kRect);
    EXPECT_EQ(hole->visible_rect, gfx::Rect(1, 2, 3, 4));
    EXPECT_EQ(hole->color, c.color);
    // Expected for the transparent colour as well as for black.
    EXPECT_FALSE(hole->needs_blending);
    // Compares two booleans, so it fails both when a needed new state is missing and when one is
    // made without need.
    EXPECT_EQ(hole->shared_quad_state == state, c.keeps_state);
    EXPECT_EQ(hole->shared_quad_state->blend_mode, c.blend_mode);
    // A state made for the replacement still has to take the old state's opacity.
    EXPECT_EQ(hole->shared_quad_state->opacity, 0.5f);
    // A state that claims opaque contents may only go with a colour whose alpha is 255. In the
    // first case the transparent colour must therefore have led to a state without the claim.
    if (hole->shared_quad_state->are_contents_opaque) {
      EXPECT_EQ(SkColorGetA(c.color), SK_AlphaOPAQUE);
    }
    // The quad after the replaced one keeps the original state, even where the replacement got a
    // new one.
    EXPECT_EQ(pass.quad_list.ElementAt(2)->shared_quad_state, state);
  }
}

TEST(AggregatedRenderPassTest, AsValueIntoListsStatesAndQuads) {
  AggregatedRenderPass pass;
  pass.SetNew(AggregatedRenderPassId::FromUnsafeValue(7), kRect, kRect, gfx::Transform());
  AppendSolid(pass, AppendState(pass, 1.0f), SK_ColorBLACK);
  base::trace_event::TracedValueJSON value;
  pass.AsValueInto(&value);
  const std::string json = value.ToJSON();
  // Looks for fragments instead of comparing the whole text, so further traced fields do not break
  // the test.
  EXPECT_NE(json.find("\"id\":7"), std::string::npos) << json;
  // The `[{` shows that the array holds at least one dictionary, which an empty list would not
  // have.
  EXPECT_NE(json.find("\"shared_quad_state_list\":[{"), std::string::npos) << json;
  EXPECT_NE(json.find("\"material\":\"kSolidColor\""), std::string::npos) << json;
}

}  // namespace
}  // namespace loom
