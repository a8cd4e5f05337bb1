/*
 * Prices one quad per table row in two ways and expects the same cost from both. QuadCost starts
 * afresh on each call, while a single PassQuadCosts is carried through the whole table and keeps
 * what it worked out for the last state. Each row therefore checks the arithmetic, and also that
 * nothing cached for the row before leaks into it.
 */
#include "loom/service/display/aggregation/client_frame_cost.h"

#include <iterator>
#include <optional>

#include "gtest/gtest.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
#include "platform/gfx/geometry/transform.h"

namespace loom::client_frame_cost {
namespace {

// A quad's price: its draw plus the pixels it fills (in 256ths, rounded down), at most its
// clip and its pass, a video quad's pixels converted as well, a quad blended with its backdrop
// its blend too. Unscaled quads, scaled ones and those at each bound, priced one by one and in a
// run under one state.
TEST(ClientFrameCostTest, AQuadPaysForItsDrawAndThePixelsItFills) {
  // Only the weights a quad's own price reads are set. The pixel weights make simple fractions of
  // 256: a fill is 48/256 = 3/16 of a unit, a video pixel (48 + 80)/256 = 1/2, a multiply pixel
  // (48 + 16)/256 = 1/4 and a hue pixel (48 + 16 + 64)/256 = 1/2.
  Weights weights;
  weights.quad = 1000;
  weights.sorted_quad = 5000;
  weights.filled_pixel_256ths = 48;
  weights.converted_pixel_256ths = 80;
  weights.blended_quad = 700;
  weights.blended_pixel_256ths = 16;
  weights.non_separable_pixel_256ths = 64;
  // Holds 10,000 pixels, the most any row pays for: the 200 by 300 quads cover 60,000 and are cut
  // to that.
  const gfx::Rect pass_rect(0, 0, 100, 100);

  gfx::Transform moved;
  moved.Translate(5.5f, 3);
  // The last two members have defaults, so a row that names neither is a solid quad blended by
  // coefficients, with no conversion or blend charge.
  struct Case {
    const char* name;
    gfx::Transform transform;
    std::optional<gfx::Rect> clip;
    gfx::Rect visible;
    int sorting_context_id;
    int64_t cost;
    bool video = false;
    SkBlendMode blend_mode = SkBlendMode::kSrcOver;
  };
  // Costs are written as the fixed part plus pixels times weight, with integer division doing the
  // same rounding down as the code. A 10 by 10 fill is 100 * 48 / 256 = 18.75, paid as 18, and 300
  // / 16 is 18 too. Scaling counts by the area it gives: halving both sides leaves 25 pixels, so
  // 75 / 16 = 4. Moving or mirroring keeps the area scale at 1 and the price unchanged. The
  // luminous video sums all four pixel weights: 100 * 208 / 256 = 81, for 1781 in all.
  const Case kCases[] = {
      {"unscaled", gfx::Transform(), std::nullopt, gfx::Rect(10, 10), 0, 1000 + 300 / 16},
      {"moved", moved, std::nullopt, gfx::Rect(10, 10), 0, 1000 + 300 / 16},
      {"mirrored", gfx::Transform::MakeScale(-1, 1), std::nullopt, gfx::Rect(10, 10), 0,
       1000 + 300 / 16},
      {"sorted", gfx::Transform(), std::nullopt, gfx::Rect(10, 10), 1, 5000 + 300 / 16},
      {"empty", gfx::Transform(), std::nullopt, gfx::Rect(0, 10), 0, 1000},
      {"clipped", gfx::Transform(), gfx::Rect(5, 5), gfx::Rect(10, 10), 0, 1000 + 75 / 16},
      {"clip larger than the quad", gfx::Transform(), gfx::Rect(50, 50), gfx::Rect(10, 10), 0,
       1000 + 300 / 16},
      {"the whole pass", gfx::Transform(), std::nullopt, gfx::Rect(100, 100), 0, 1000 + 30000 / 16},
      {"beyond the pass", gfx::Transform(), std::nullopt, gfx::Rect(200, 300), 0,
       1000 + 30000 / 16},
      {"doubled", gfx::Transform::MakeScale(2, 1), std::nullopt, gfx::Rect(10, 10), 0,
       1000 + 600 / 16},
      {"halved", gfx::Transform::MakeScale(0.5f), std::nullopt, gfx::Rect(10, 10), 0,
       1000 + 75 / 16},
      {"doubled beyond the clip", gfx::Transform::MakeScale(2), gfx::Rect(20, 20),
       gfx::Rect(10, 10), 0, 1000 + 1200 / 16},
      {"video", gfx::Transform(), std::nullopt, gfx::Rect(10, 10), 0, 1000 + 100 / 2, true},
      {"halved video", gfx::Transform::MakeScale(0.5f), std::nullopt, gfx::Rect(10, 10), 0,
       1000 + 25 / 2, true},
      {"video beyond the pass", gfx::Transform(), std::nullopt, gfx::Rect(200, 300), 0,
       1000 + 10000 / 2, true},
      {"screen: blended by coefficients", gfx::Transform(), std::nullopt, gfx::Rect(10, 10), 0,
       1000 + 300 / 16, false, SkBlendMode::kScreen},
      {"multiply", gfx::Transform(), std::nullopt, gfx::Rect(10, 10), 0, 1000 + 700 + 400 / 16,
       false, SkBlendMode::kMultiply},
      {"hue", gfx::Transform(), std::nullopt, gfx::Rect(10, 10), 0, 1000 + 700 + 800 / 16, false,
       SkBlendMode::kHue},
      {"hue beyond the pass", gfx::Transform(), std::nullopt, gfx::Rect(200, 300), 0,
       1000 + 700 + 80000 / 16, false, SkBlendMode::kHue},
      {"luminous video", gfx::Transform(), std::nullopt, gfx::Rect(10, 10), 0,
       1000 + 700 + 100 * (48 + 16 + 64 + 80) / 256, true, SkBlendMode::kLuminosity},
  };
  // Every state lives to the end: a run tells states apart by address.
  SharedQuadState states[std::size(kCases)];
  // Keeps a reference to the weights, not a copy, so they must outlive it.
  PassQuadCosts run(pass_rect, weights);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.name);
    SharedQuadState& state = states[i];
    // The state must be complete before its first quad is priced: the run reads it once and would
    // not notice a later change at the same address.
    state.quad_to_target_transform = c.transform;
    state.clip_rect = c.clip;
    state.sorting_context_id = c.sorting_context_id;
    state.blend_mode = c.blend_mode;
    SolidColorDrawQuad solid;
    solid.SetNew(&state, c.visible, c.visible, SK_ColorRED, /*force_anti_aliasing_off=*/false);
    YUVVideoDrawQuad video;
    video.SetNew(&state, c.visible, c.visible, false, gfx::RectF(1, 1), gfx::RectF(1, 1),
                 gfx::Size(1, 1), gfx::Size(1, 1), ResourceId::FromUnsafeValue(1),
                 ResourceId::FromUnsafeValue(2), ResourceId::FromUnsafeValue(3), kInvalidResourceId,
                 gfx::ColorSpace::CreateREC709(), 0.f, 1.f, 8);
    // Both quads share the state and visible rect, so the material alone decides whether
    // conversion is charged; the video's one-pixel textures play no part in the price.
    const DrawQuad& quad = c.video ? static_cast<const DrawQuad&>(video) : solid;
    EXPECT_EQ(QuadCost(quad, pass_rect, weights), c.cost);
    // Twice in a run of its state, after a quad of another.
    EXPECT_EQ(run.Of(quad), c.cost);
    // The second call finds the same state address and answers from the cached figures, so the
    // blend charges must not be added again.
    EXPECT_EQ(run.Of(quad), c.cost);
  }
}

}  // namespace
}  // namespace loom::client_frame_cost
