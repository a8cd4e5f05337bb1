/*
 * Builds render pass lists for tests: AddRenderPass appends a pass to the list, and the quad
 * helpers then fill it, each with a new shared quad state followed by the quad that uses it. A
 * pass quad refers to its child by id alone, and nothing here checks that such a pass exists.
 */
#include "testing/display/render_pass_test_util.h"

#include <memory>

#include "platform/frame/quads/shared_quad_state.h"

namespace loom {
namespace {

// Opacity 1, opaque contents and empty mask info are fixed, as TestQuadState has no fields for
// them. The rect is also the visible rect, so only `clip_rect` can cut the quad.
SharedQuadState* AddState(AggregatedRenderPass* pass, const gfx::Rect& rect,
                          const TestQuadState& state) {
  SharedQuadState* shared = pass->CreateAndAppendSharedQuadState();
  shared->SetAll(state.transform, rect, rect, gfx::MaskFilterInfo(), state.clip_rect,
                 /*are_contents_opaque=*/true, /*opacity=*/1.0f, state.blend_mode,
                 state.sorting_context_id);
  return shared;
}

}  // namespace

AggregatedRenderPass* AddRenderPass(AggregatedRenderPassList* passes, uint64_t id,
                                    const gfx::Rect& output_rect, const gfx::Rect& damage_rect) {
  auto pass = std::make_unique<AggregatedRenderPass>();
  pass->SetNew(AggregatedRenderPassId::FromUnsafeValue(id), output_rect, damage_rect,
               gfx::Transform());
  passes->push_back(std::move(pass));
  // `pass` has been moved from, so the pointer is taken from the list. It stays valid while the
  // list grows, because the list owns the pass through a pointer.
  return passes->back().get();
}

SolidColorDrawQuad* AddSolidQuad(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                 const TestQuadState& state, SkColor color) {
  SharedQuadState* shared = AddState(pass, rect, state);
  auto* quad = pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
  quad->SetNew(shared, rect, rect, color, /*force_anti_aliasing_off=*/false);
  return quad;
}

AggregatedRenderPassDrawQuad* AddRenderPassQuad(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                                uint64_t child_id, const TestQuadState& state) {
  SharedQuadState* shared = AddState(pass, rect, state);
  auto* quad = pass->CreateAndAppendDrawQuad<AggregatedRenderPassDrawQuad>();
  // The invalid resource id and the empty geometry after it mean that the child is drawn without a
  // mask.
  quad->SetNew(shared, rect, rect, AggregatedRenderPassId::FromUnsafeValue(child_id),
               kInvalidResourceId, gfx::RectF(), gfx::Size(), gfx::Vector2dF(), gfx::PointF(),
               gfx::RectF(rect), /*force_anti_aliasing_off=*/false,
               /*backdrop_filter_quality=*/1.0f);
  return quad;
}

}  // namespace loom
