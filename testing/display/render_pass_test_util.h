#ifndef TESTING_DISPLAY_RENDER_PASS_TEST_UTIL_H_
#define TESTING_DISPLAY_RENDER_PASS_TEST_UTIL_H_

#include <cstdint>
#include <optional>

#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"

namespace loom {

// Appends a pass with `id`, `output_rect` and `damage_rect` to `passes` (the root goes last).
AggregatedRenderPass* AddRenderPass(AggregatedRenderPassList* passes, uint64_t id,
                                    const gfx::Rect& output_rect, const gfx::Rect& damage_rect);

// How an added quad sits in its pass.
struct TestQuadState {
  gfx::Transform transform;
  int sorting_context_id = 0;
  std::optional<gfx::Rect> clip_rect;
  SkBlendMode blend_mode = SkBlendMode::kSrcOver;
};

// Appends an opaque solid-colour quad with its own shared quad state; the quad is visible
// where it lies.
SolidColorDrawQuad* AddSolidQuad(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                 const TestQuadState& state = {}, SkColor color = SK_ColorWHITE);

// Appends a quad that draws the pass `child_id`.
AggregatedRenderPassDrawQuad* AddRenderPassQuad(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                                uint64_t child_id, const TestQuadState& state = {});

}  // namespace loom

#endif  // TESTING_DISPLAY_RENDER_PASS_TEST_UTIL_H_
