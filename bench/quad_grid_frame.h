#ifndef BENCH_QUAD_GRID_FRAME_H_
#define BENCH_QUAD_GRID_FRAME_H_

#include <memory>
#include <utility>
#include <vector>

#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"

// The frame the GL benchmarks draw: one transparent pass of 2,000 quads of 20 x 20 in a grid,
// alternate rows of solid colours (every other one translucent) and of textures from four
// images.
namespace loom::quad_grid {

inline constexpr int kColumns = 50;
inline constexpr int kRows = 40;
inline constexpr int kQuadSize = 20;
inline constexpr int kQuads = kColumns * kRows;
inline constexpr gfx::Size kSize(kColumns* kQuadSize, kRows* kQuadSize);
inline constexpr int kImages = 4;

inline bool IsSolidRow(int row) { return row % 2 == 0; }

// Every other one translucent, unless the frame is all opaque.
inline SkColor SolidColor(int row, int column, bool opaque = false) {
  return SkColorSetARGB(opaque || column % 2 ? 0xFF : 0x80, row * 6, column * 5, 90);
}

// The frame, its quads front to back, texturing from `images` (kImages of them), every quad
// opaque if `opaque` says the images are. Its lists are sized up front, one block each, which the
// heap hands back frame after frame.
inline AggregatedRenderPassList MakeFrame(const std::vector<ResourceId>& images,
                                          bool opaque = false) {
  AggregatedRenderPassList passes;
  auto root = std::make_unique<AggregatedRenderPass>(kQuads, kQuads);
  root->SetNew(AggregatedRenderPassId::FromUnsafeValue(1), gfx::Rect(kSize), gfx::Rect(kSize),
               gfx::Transform());
  root->has_transparent_background = true;
  const float vertex_opacity[4] = {1, 1, 1, 1};
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const gfx::Rect rect(column * kQuadSize, row * kQuadSize, kQuadSize, kQuadSize);
      SharedQuadState* state = root->CreateAndAppendSharedQuadState();
      state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, opaque, 1.0f,
                    SkBlendMode::kSrcOver, 0);
      if (IsSolidRow(row)) {
        root->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(
            state, rect, rect, SolidColor(row, column, opaque), false);
        continue;
      }
      root->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
          state, rect, rect, !opaque, images[row % kImages], true, gfx::PointF(), gfx::PointF(1, 1),
          SK_ColorTRANSPARENT, vertex_opacity, false, false, false,
          gfx::ProtectedVideoType::kClear);
    }
  }
  passes.push_back(std::move(root));
  return passes;
}

}  // namespace loom::quad_grid

#endif  // BENCH_QUAD_GRID_FRAME_H_
